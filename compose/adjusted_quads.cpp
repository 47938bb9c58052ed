// An adjustment layer's function and its drawing back on four pixels at a time (AVX2, chosen at run time):
// each lane does the operations of the per-pixel code in its order, so that it gives that code's bits.
#include "compose/adjusted_quads.h"

#include <immintrin.h>

#include "compose/grid_scale.h"

namespace imbrel {
namespace {

using Form = AdjustmentFunction::Form;

// The row format's grid in registers, with the two parts of 1 / top that give level / top exactly.
struct Grid {
    __m256d top;
    __m128i most;
    __m256d hi;
    __m256d lo;
};

__attribute__((target("avx2"))) Grid GridIn(const RowFormat& format) noexcept {
    const GridScale scale = GridOf(format.top);
    return {_mm256_set1_pd(format.top), _mm_set1_epi32(static_cast<std::int32_t>(format.top)),
            _mm256_set1_pd(scale.hi), _mm256_set1_pd(scale.lo)};
}

// RowFormat::Level of four values: this conversion rounds v = x top as the rounding mode does, which is what
// adding and taking away 1.5 x 2^52 does below 2^51, and where the whole number does not fit in 32 bits
// (beyond 2^51 too, and for NaN) both give INT32_MIN; then the same clamp.
__attribute__((target("avx2"))) __m128i Levels(__m256d x, const Grid& grid) noexcept {
    const __m128i level = _mm256_cvtpd_epi32(_mm256_mul_pd(x, grid.top));
    return _mm_min_epi32(_mm_max_epi32(level, _mm_setzero_si128()), grid.most);
}

// What the row's table of levels holds for four levels 0..top: level / top, without dividing.
__attribute__((target("avx2"))) __m256d GridValues(__m128i level, const Grid& grid) noexcept {
    const __m256d whole = _mm256_cvtepi32_pd(level);
    return _mm256_add_pd(_mm256_mul_pd(whole, grid.hi), _mm256_mul_pd(whole, grid.lo));
}

// RowFormat::Round of four values.
__attribute__((target("avx2"))) __m256d Round(__m256d x, const Grid& grid) noexcept {
    return GridValues(Levels(x, grid), grid);
}

// The entries of a table at four levels: read one by one, which costs no more than a gather here.
__attribute__((target("avx2"))) __m256d Entries(const double* table, __m128i level) noexcept {
    const __m128d low =
        _mm_loadh_pd(_mm_load_sd(table + _mm_cvtsi128_si32(level)), table + _mm_extract_epi32(level, 1));
    const __m128d high =
        _mm_loadh_pd(_mm_load_sd(table + _mm_extract_epi32(level, 2)), table + _mm_extract_epi32(level, 3));
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

__attribute__((target("avx2"))) __m128i Entries(const std::uint16_t* table, __m128i level) noexcept {
    return _mm_set_epi32(table[_mm_extract_epi32(level, 3)], table[_mm_extract_epi32(level, 2)],
                         table[_mm_extract_epi32(level, 1)], table[_mm_cvtsi128_si32(level)]);
}

// `yes` in the lanes of the mask (a comparison's), `no` in the others.
__attribute__((target("avx2"))) __m256d Where(__m256d mask, __m256d yes, __m256d no) noexcept {
    return _mm256_blendv_pd(no, yes, mask);
}

// AlphaKeptColour of four pixels whose blend is their source colour (normal mode).
__attribute__((target("avx2"))) __m256d AlphaKept(__m256d colour, __m256d cs, __m256d ac, __m256d as,
                                                 const Grid& grid) noexcept {
    const __m256d mix = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1), ac), cs), _mm256_mul_pd(ac, cs));
    return Round(_mm256_add_pd(colour, _mm256_mul_pd(_mm256_sub_pd(mix, colour), as)), grid);
}

// The functions, each Cs = f(Cb) of four pixels' colours (kChannels planes) as ApplyTables and ApplyHue give
// it with the row's levels as the grid; kOnGrid as AdjustmentFunction::OnGrid.

// A table kind with its colour tables: the colour at each channel's level.
template <int kColours>
struct ColourTables {
    static constexpr int kChannels = kColours;
    static constexpr bool kOnGrid = true;
    const double* tables[kColours];

    __attribute__((target("avx2"))) void operator()(const __m256d* cb, __m256d* cs, const Grid& grid) const noexcept {
        for (int c = 0; c < kColours; ++c) cs[c] = Entries(tables[c], Levels(cb[c], grid));
    }
};

// A table kind without them: the entry at each channel's level, clamped to the top, on the grid.
template <int kColours>
struct LevelTables {
    static constexpr int kChannels = kColours;
    static constexpr bool kOnGrid = true;
    const std::uint16_t* tables[kColours];

    __attribute__((target("avx2"))) void operator()(const __m256d* cb, __m256d* cs, const Grid& grid) const noexcept {
        for (int c = 0; c < kColours; ++c) {
            cs[c] = GridValues(_mm_min_epi32(Entries(tables[c], Levels(cb[c], grid)), grid.most), grid);
        }
    }
};

struct Rgb {
    __m256d r;
    __m256d g;
    __m256d b;
};

__attribute__((target("avx2"))) __m256d AtLeast(__m256d x, double bound) noexcept {
    return _mm256_cmp_pd(x, _mm256_set1_pd(bound), _CMP_GE_OQ);
}

// Where four hues h (0 up to 6) lie: the lanes at or past 1, 2, 3, 4 and 5, the sector floor(h) being
// the count of them.
struct Sectors {
    __m256d from1;
    __m256d from2;
    __m256d from3;
    __m256d from4;
    __m256d from5;
};

__attribute__((target("avx2"))) Sectors SectorsOf(__m256d h) noexcept {
    return {AtLeast(h, 1), AtLeast(h, 2), AtLeast(h, 3), AtLeast(h, 4), AtLeast(h, 5)};
}

// The middle value of the colour FromHexcone rebuilds at h.
__attribute__((target("avx2"))) __m256d Mid(const Sectors& s, __m256d h, __m256d hi, __m256d lo) noexcept {
    const __m256d one = _mm256_set1_pd(1);
    const __m256d two = _mm256_set1_pd(2);
    // sector & ~1 is 0, 2 or 4: 2 for each of 2 and 4 at or below h.
    const __m256d even = _mm256_add_pd(_mm256_and_pd(s.from2, two), _mm256_and_pd(s.from4, two));
    const __m256d within = _mm256_sub_pd(h, even);
    const __m256d distance = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(within, one));  // fabs
    return _mm256_add_pd(lo, _mm256_mul_pd(_mm256_sub_pd(hi, lo), _mm256_sub_pd(one, distance)));
}

// The colour by sector 0 to 5: red hi, mid, lo, lo, mid, hi; green mid, hi, hi, mid, lo, lo; blue lo, lo,
// mid, hi, hi, mid.
__attribute__((target("avx2"))) Rgb Place(const Sectors& s, __m256d hi, __m256d mid, __m256d lo) noexcept {
    __m256d r = Where(s.from1, mid, hi);
    r = Where(s.from2, lo, r);
    r = Where(s.from4, mid, r);
    r = Where(s.from5, hi, r);
    __m256d g = Where(s.from1, hi, mid);
    g = Where(s.from3, mid, g);
    g = Where(s.from4, lo, g);
    __m256d b = Where(s.from2, mid, lo);
    b = Where(s.from3, hi, b);
    b = Where(s.from5, mid, b);
    return {r, g, b};
}

// Of three channels' values, the one of the channel that takes the middle value: red in sectors 1 and 4,
// green in 0 and 3, blue in 2 and 5.
__attribute__((target("avx2"))) __m256d OfMiddleChannel(const Sectors& s, const __m256d* values) noexcept {
    const __m256d red = _mm256_or_pd(_mm256_andnot_pd(s.from2, s.from1), _mm256_andnot_pd(s.from5, s.from4));
    const __m256d below1 = _mm256_xor_pd(s.from1, _mm256_castsi256_pd(_mm256_set1_epi32(-1)));
    const __m256d green = _mm256_or_pd(below1, _mm256_andnot_pd(s.from4, s.from3));
    return Where(red, values[0], Where(green, values[1], values[2]));
}

// Mod6 of x above -6 and below 6: 6 added to a negative x, and a sum that rounds to 6 taken as 0.
__attribute__((target("avx2"))) __m256d WrapNegative(__m256d x) noexcept {
    const __m256d r = Where(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_add_pd(x, _mm256_set1_pd(6)), x);
    return _mm256_andnot_pd(AtLeast(r, 6), r);
}

// Mod6 of x from 0 up to 12: 6 taken from x from 6 on, which is exact and leaves it below 6.
__attribute__((target("avx2"))) __m256d WrapPast6(__m256d x) noexcept {
    return Where(AtLeast(x, 6), _mm256_sub_pd(x, _mm256_set1_pd(6)), x);
}

// The functions rebuilt in the hexcone, each giving four pixels' point: the hue (0 up to 6) and the max
// and min of the colour FromHexcone rebuilds there. kExtremesOnGrid where max and min are the pixel's own.
struct HexconePoint {
    __m256d h;
    __m256d hi;
    __m256d lo;
};

// Four pixels' colours on the grid, with their max and min.
struct OnGridColour {
    Rgb rgb;
    __m256d mx;
    __m256d mn;
};

__attribute__((target("avx2"))) OnGridColour OnGridColourOf(const __m256d* cb, const Grid& grid) noexcept {
    const Rgb rgb{Round(cb[0], grid), Round(cb[1], grid), Round(cb[2], grid)};
    return {rgb, _mm256_max_pd(_mm256_max_pd(rgb.r, rgb.g), rgb.b), _mm256_min_pd(_mm256_min_pd(rgb.r, rgb.g), rgb.b)};
}

// RotateHue for a turn above -6 and below 6 sixths. The hue before the turn lies from -1 to 5 (4 plus a
// quotient of magnitude at most 1); after it, from 0 up to 12 for a turn of 0 or more, and above -6 and
// below 6 for a negative one.
struct HueRotation {
    static constexpr bool kExtremesOnGrid = true;
    double turn;

    __attribute__((target("avx2"))) HexconePoint operator()(const __m256d* cb, const Grid& grid) const noexcept {
        const OnGridColour colour = OnGridColourOf(cb, grid);
        const __m256d r = colour.rgb.r;
        const __m256d g = colour.rgb.g;
        const __m256d b = colour.rgb.b;
        const __m256d mx = colour.mx;
        const __m256d mn = colour.mn;
        const __m256d d = Where(_mm256_cmp_pd(mx, mn, _CMP_EQ_OQ), _mm256_set1_pd(1), _mm256_sub_pd(mx, mn));
        const __m256d redMost = _mm256_cmp_pd(mx, r, _CMP_EQ_OQ);
        const __m256d greenMost = _mm256_cmp_pd(mx, g, _CMP_EQ_OQ);
        // One quotient per pixel, of the difference its branch divides (red's before green's, blue's
        // otherwise), and then that branch's 2 or 4 added.
        const __m256d difference =
            Where(redMost, _mm256_sub_pd(g, b), Where(greenMost, _mm256_sub_pd(b, r), _mm256_sub_pd(r, g)));
        const __m256d quotient = _mm256_div_pd(difference, d);
        const __m256d h = Where(redMost, quotient,
                                Where(greenMost, _mm256_add_pd(_mm256_set1_pd(2), quotient),
                                      _mm256_add_pd(_mm256_set1_pd(4), quotient)));
        const __m256d turned = _mm256_add_pd(WrapNegative(h), _mm256_set1_pd(turn));
        return {turn < 0 ? WrapNegative(turned) : WrapPast6(turned), mx, mn};
    }
};

struct Colorizing {
    static constexpr bool kExtremesOnGrid = false;
    ColorizeFactors factors;

    __attribute__((target("avx2"))) HexconePoint operator()(const __m256d* cb, const Grid& grid) const noexcept {
        const OnGridColour colour = OnGridColourOf(cb, grid);
        const __m256d one = _mm256_set1_pd(1);
        const __m256d mx = colour.mx;
        const __m256d mn = colour.mn;
        // Halving: x * 0.5 is the exact value x / 2 is, rounded the same.
        const __m256d l = _mm256_mul_pd(_mm256_add_pd(mx, mn), _mm256_set1_pd(0.5));
        const double lightness = factors.lightness;
        const __m256d lit =
            lightness < 0 ? _mm256_mul_pd(l, _mm256_set1_pd(1 + lightness))
                          : _mm256_add_pd(l, _mm256_mul_pd(_mm256_sub_pd(one, l), _mm256_set1_pd(lightness)));
        const __m256d s = _mm256_set1_pd(factors.saturation);
        const __m256d darker = _mm256_mul_pd(lit, _mm256_set1_pd(1 + factors.saturation));
        const __m256d lighter = _mm256_sub_pd(_mm256_add_pd(lit, s), _mm256_mul_pd(lit, s));
        const __m256d hi = Where(_mm256_cmp_pd(lit, _mm256_set1_pd(0.5), _CMP_LE_OQ), darker, lighter);
        const __m256d lo = _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(2), lit), hi);
        return {_mm256_set1_pd(factors.hue), hi, lo};
    }
};

__attribute__((target("avx2"))) Rgb FromHexcone(const HexconePoint& point) noexcept {
    const Sectors sectors = SectorsOf(point.h);
    return Place(sectors, point.hi, Mid(sectors, point.h, point.hi, point.lo), point.lo);
}

// A function of the hexcone as ColourQuads takes it: Cs of the pixels in one go.
template <class Hexcone>
struct Rebuilt {
    static constexpr int kChannels = 3;
    static constexpr bool kOnGrid = false;
    Hexcone hexcone;

    __attribute__((target("avx2"))) void operator()(const __m256d* cb, __m256d* cs, const Grid& grid) const noexcept {
        const Rgb rgb = FromHexcone(hexcone(cb, grid));
        cs[0] = rgb.r;
        cs[1] = rgb.g;
        cs[2] = rgb.b;
    }
};

// What a layer drawing in normal mode needs of the row: its opacity and fill, the grid, and the rows.
struct Drawn {
    __m256d opacity;
    __m256d fill;
    Grid grid;
    const double* coverage;
    Planes canvas;
};

__attribute__((target("avx2"))) Drawn DrawnOf(const RowFormat& format, const Drawing& drawing, const double* coverage,
                                             Planes canvas) noexcept {
    return {_mm256_set1_pd(drawing.opacity), _mm256_set1_pd(drawing.fill), GridIn(format), coverage, canvas};
}

// αs of four pixels: none where the canvas is transparent, else coverage x opacity x fill.
__attribute__((target("avx2"))) __m256d SourceAlpha(const Drawn& row, __m256d ac, std::int32_t p) noexcept {
    const __m256d drawn = _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(row.coverage + p), row.opacity), row.fill);
    return _mm256_andnot_pd(_mm256_cmp_pd(ac, _mm256_setzero_pd(), _CMP_EQ_OQ), drawn);
}

__attribute__((target("avx2"))) bool NoneDrawn(__m256d as) noexcept {
    return _mm256_movemask_pd(_mm256_cmp_pd(as, _mm256_setzero_pd(), _CMP_EQ_OQ)) == 0xF;
}

// The canvas's alpha ac on the grid where the pixels are drawn; 1 is on the grid, and opaque pixels stay
// as they are.
__attribute__((target("avx2"))) void DrawAlpha(const Drawn& row, int colours, __m256d ac, __m256d untouched,
                                               std::int32_t p) noexcept {
    if (_mm256_movemask_pd(_mm256_cmp_pd(ac, _mm256_set1_pd(1), _CMP_EQ_OQ)) == 0xF) return;
    _mm256_storeu_pd(row.canvas[colours] + p, Where(untouched, ac, Round(ac, row.grid)));
}

// Four pixels of Cs drawn back onto the canvas they came from (Cb), whose alpha is ac, with αs as.
template <int kColours, bool kOnGrid>
__attribute__((target("avx2"), always_inline)) inline void DrawBack(const Drawn& row, const __m256d* cb,
                                                                    const __m256d* cs, __m256d ac, __m256d as,
                                                                    std::int32_t p) noexcept {
    const __m256d untouched = _mm256_cmp_pd(as, _mm256_setzero_pd(), _CMP_EQ_OQ);
    const int untouchedLanes = _mm256_movemask_pd(untouched);
    // Drawn wholly, a colour on the grid is what the formula rounds to.
    const __m256d whole = kOnGrid ? _mm256_cmp_pd(as, _mm256_set1_pd(1), _CMP_EQ_OQ) : _mm256_setzero_pd();
    const bool allWhole = _mm256_movemask_pd(whole) == 0xF;
    for (int c = 0; c < kColours; ++c) {
        __m256d colour = allWhole ? cs[c] : Where(whole, cs[c], AlphaKept(cb[c], cs[c], ac, as, row.grid));
        if (untouchedLanes != 0) colour = Where(untouched, cb[c], colour);
        _mm256_storeu_pd(row.canvas[c] + p, colour);
    }
    DrawAlpha(row, kColours, ac, untouched, p);
}

template <class Function>
__attribute__((target("avx2"))) std::int32_t DrawQuads(const RowFormat& format, const Drawing& drawing,
                                                       const Function& function, const double* coverage,
                                                       Planes canvas, std::int32_t pixels) noexcept {
    constexpr int kColours = Function::kChannels;
    const Drawn row = DrawnOf(format, drawing, coverage, canvas);
    std::int32_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        const __m256d ac = _mm256_loadu_pd(canvas[kColours] + p);
        const __m256d as = SourceAlpha(row, ac, p);
        if (NoneDrawn(as)) continue;
        __m256d cb[kColours];
        __m256d cs[kColours];
        for (int c = 0; c < kColours; ++c) cb[c] = _mm256_loadu_pd(canvas[c] + p);
        function(cb, cs, row.grid);
        DrawBack<kColours, Function::kOnGrid>(row, cb, cs, ac, as, p);
    }
    return p;
}

// The hexcone's functions drawn in two passes over each block of pixels, the points and then the colours
// drawn from them: two short chains of operations, of which the processor overlaps more than of one long one.
constexpr std::int32_t kBlock = 64;

template <class Hexcone>
__attribute__((target("avx2"))) std::int32_t DrawHexconeQuads(const RowFormat& format, const Drawing& drawing,
                                                              const Hexcone& hexcone, const double* coverage,
                                                              Planes canvas, std::int32_t pixels) noexcept {
    const Drawn row = DrawnOf(format, drawing, coverage, canvas);
    double* const alpha = canvas[3];
    alignas(32) double hues[kBlock];
    alignas(32) double highs[kBlock];
    alignas(32) double lows[kBlock];
    const std::int32_t quads = pixels / 4 * 4;
    for (std::int32_t first = 0; first < quads; first += kBlock) {
        const std::int32_t end = first + kBlock < quads ? first + kBlock : quads;
        for (std::int32_t p = first; p < end; p += 4) {
            if (NoneDrawn(SourceAlpha(row, _mm256_loadu_pd(alpha + p), p))) continue;
            __m256d cb[3];
            for (int c = 0; c < 3; ++c) cb[c] = _mm256_loadu_pd(canvas[c] + p);
            const HexconePoint point = hexcone(cb, row.grid);
            _mm256_store_pd(hues + (p - first), point.h);
            _mm256_store_pd(highs + (p - first), point.hi);
            _mm256_store_pd(lows + (p - first), point.lo);
        }
        for (std::int32_t p = first; p < end; p += 4) {
            const __m256d ac = _mm256_loadu_pd(alpha + p);
            const __m256d as = SourceAlpha(row, ac, p);
            if (NoneDrawn(as)) continue;
            __m256d cb[3];
            for (int c = 0; c < 3; ++c) cb[c] = _mm256_loadu_pd(canvas[c] + p);
            const __m256d h = _mm256_load_pd(hues + (p - first));
            const __m256d hi = _mm256_load_pd(highs + (p - first));
            const __m256d lo = _mm256_load_pd(lows + (p - first));
            const Sectors sectors = SectorsOf(h);
            const __m256d mid = Mid(sectors, h, hi, lo);
            const bool allWhole = _mm256_movemask_pd(_mm256_cmp_pd(as, _mm256_set1_pd(1), _CMP_EQ_OQ)) == 0xF;
            if (Hexcone::kExtremesOnGrid && allWhole) {
                // Drawn wholly, a colour on the grid is what the formula rounds to: the max and the min are
                // the pixel's own levels, and only the middle value goes through it.
                const __m256d drawnMid = AlphaKept(OfMiddleChannel(sectors, cb), mid, ac, as, row.grid);
                const Rgb colour = Place(sectors, hi, drawnMid, lo);
                _mm256_storeu_pd(canvas[0] + p, colour.r);
                _mm256_storeu_pd(canvas[1] + p, colour.g);
                _mm256_storeu_pd(canvas[2] + p, colour.b);
                DrawAlpha(row, 3, ac, _mm256_setzero_pd(), p);
                continue;
            }
            const Rgb colour = Place(sectors, hi, mid, lo);
            const __m256d cs[3] = {colour.r, colour.g, colour.b};
            DrawBack<3, false>(row, cb, cs, ac, as, p);
        }
    }
    return quads;
}

template <class Function>
__attribute__((target("avx2"))) std::int32_t ColourQuads(const RowFormat& format, const Function& function,
                                                         Planes canvas, Planes source, std::int32_t pixels) noexcept {
    constexpr int kColours = Function::kChannels;
    const Grid grid = GridIn(format);
    std::int32_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        __m256d cb[kColours];
        __m256d cs[kColours];
        for (int c = 0; c < kColours; ++c) cb[c] = _mm256_loadu_pd(canvas[c] + p);
        function(cb, cs, grid);
        for (int c = 0; c < kColours; ++c) _mm256_storeu_pd(source[c] + p, cs[c]);
    }
    return p;
}

template <template <int> class Tables, int kColours, class Entry, class Run>
std::int32_t WithTables(const AdjustmentFunction& function, Entry entries, Run run) noexcept {
    Tables<kColours> tables;
    for (int c = 0; c < kColours; ++c) tables.tables[c] = (function.*entries)(c);
    return run(tables);
}

template <template <int> class Tables, class Entry, class Run>
std::int32_t WithTables(const AdjustmentFunction& function, int colours, Entry entries, Run run) noexcept {
    switch (colours) {
        case 1: return WithTables<Tables, 1>(function, entries, run);
        case 3: return WithTables<Tables, 3>(function, entries, run);
        default: return WithTables<Tables, 4>(function, entries, run);
    }
}

// `run` of a table kind's tables: of colours where it has them.
template <class Run>
std::int32_t WithTables(const AdjustmentFunction& function, int colours, Run run) noexcept {
    if (function.ColourTable(0) != nullptr) {
        return WithTables<ColourTables>(function, colours, &AdjustmentFunction::ColourTable, run);
    }
    return WithTables<LevelTables>(function, colours, &AdjustmentFunction::Table, run);
}

// The per-pixel code takes the hue's sum past 12 or below -6 to fmod.
bool TurnsLessThanWhole(const AdjustmentFunction& function) noexcept {
    return function.HueTurn() > -6 && function.HueTurn() < 6;
}

}  // namespace

std::int32_t DrawAdjustedQuads(const RowFormat& format, const Drawing& drawing, const AdjustmentFunction& function,
                               const double* coverage, Planes canvas, std::int32_t pixels) noexcept {
    switch (function.Kind()) {
        case Form::Tables:
            return WithTables(function, format.colours, [&](const auto& tables) {
                return DrawQuads(format, drawing, tables, coverage, canvas, pixels);
            });
        case Form::HueRotation:
            if (!TurnsLessThanWhole(function)) return 0;
            return DrawHexconeQuads(format, drawing, HueRotation{function.HueTurn()}, coverage, canvas, pixels);
        case Form::Colorize:
            return DrawHexconeQuads(format, drawing, Colorizing{function.Colorizing()}, coverage, canvas, pixels);
        default: return 0;
    }
}

std::int32_t AdjustedColourQuads(const RowFormat& format, const AdjustmentFunction& function, Planes canvas,
                                 Planes source, std::int32_t pixels) noexcept {
    switch (function.Kind()) {
        case Form::Tables:
            return WithTables(function, format.colours, [&](const auto& tables) {
                return ColourQuads(format, tables, canvas, source, pixels);
            });
        case Form::HueRotation:
            if (!TurnsLessThanWhole(function)) return 0;
            return ColourQuads(format, Rebuilt<HueRotation>{{function.HueTurn()}}, canvas, source, pixels);
        case Form::Colorize:
            return ColourQuads(format, Rebuilt<Colorizing>{{function.Colorizing()}}, canvas, source, pixels);
        default: return 0;
    }
}

}  // namespace imbrel
