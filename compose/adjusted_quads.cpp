// An adjustment layer's function and its drawing back on four pixels at a time (AVX, chosen at run time):
// each lane does the operations of the per-pixel code in its order, so that it gives that code's bits.
#include "compose/adjusted_quads.h"

#include <immintrin.h>

namespace imbrel {
namespace {

using Form = AdjustmentFunction::Form;

// The row format's grid in registers.
struct Grid {
    __m256d top;
    __m128i most;
};

__attribute__((target("avx"))) Grid GridOf(const RowFormat& format) noexcept {
    return {_mm256_set1_pd(format.top), _mm_set1_epi32(static_cast<std::int32_t>(format.top))};
}

// RowFormat::Level of four values: the same rounding, a conversion that gives what the scalar one gives
// for every double (INT32_MIN where it is out of range), and the same clamp.
__attribute__((target("avx"))) __m128i Levels(__m256d x, const Grid& grid) noexcept {
    const __m256d rounder = _mm256_set1_pd(6755399441055744.0);
    const __m256d whole = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(x, grid.top), rounder), rounder);
    return _mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(whole), _mm_setzero_si128()), grid.most);
}

// What the row's table of levels holds for four levels 0..top: level / top.
__attribute__((target("avx"))) __m256d GridValues(__m128i level, const Grid& grid) noexcept {
    return _mm256_div_pd(_mm256_cvtepi32_pd(level), grid.top);
}

// RowFormat::Round of four values.
__attribute__((target("avx"))) __m256d Round(__m256d x, const Grid& grid) noexcept {
    return GridValues(Levels(x, grid), grid);
}

// The entries of a table at four levels: read one by one, which costs no more than a gather here and
// needs no AVX2.
__attribute__((target("avx"))) __m256d Entries(const double* table, __m128i level) noexcept {
    const __m128d low = _mm_loadh_pd(_mm_load_sd(table + _mm_cvtsi128_si32(level)), table + _mm_extract_epi32(level, 1));
    const __m128d high = _mm_loadh_pd(_mm_load_sd(table + _mm_extract_epi32(level, 2)), table + _mm_extract_epi32(level, 3));
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

__attribute__((target("avx"))) __m128i Entries(const std::uint16_t* table, __m128i level) noexcept {
    return _mm_set_epi32(table[_mm_extract_epi32(level, 3)], table[_mm_extract_epi32(level, 2)],
                         table[_mm_extract_epi32(level, 1)], table[_mm_cvtsi128_si32(level)]);
}

// `yes` in the lanes of the mask (a comparison's), `no` in the others. Bit operations, as blendv is
// lowered to a branch per lane where the compiler sees the mask's origin.
__attribute__((target("avx"))) __m256d Where(__m256d mask, __m256d yes, __m256d no) noexcept {
    return _mm256_or_pd(_mm256_and_pd(mask, yes), _mm256_andnot_pd(mask, no));
}

// AlphaKeptColour of four pixels whose blend is their source colour (normal mode).
__attribute__((target("avx"))) __m256d AlphaKept(__m256d colour, __m256d cs, __m256d ac, __m256d as,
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

    __attribute__((target("avx"))) void operator()(const __m256d* cb, __m256d* cs, const Grid& grid) const noexcept {
        for (int c = 0; c < kColours; ++c) cs[c] = Entries(tables[c], Levels(cb[c], grid));
    }
};

// A table kind without them: the entry at each channel's level, clamped to the top, on the grid.
template <int kColours>
struct LevelTables {
    static constexpr int kChannels = kColours;
    static constexpr bool kOnGrid = true;
    const std::uint16_t* tables[kColours];

    __attribute__((target("avx"))) void operator()(const __m256d* cb, __m256d* cs, const Grid& grid) const noexcept {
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

// The pixels' levels on the grid, as ApplyHue reads them.
__attribute__((target("avx"))) Rgb OnGrid(const __m256d* cb, const Grid& grid) noexcept {
    return {Round(cb[0], grid), Round(cb[1], grid), Round(cb[2], grid)};
}

__attribute__((target("avx"))) __m256d AtLeast(__m256d x, double bound) noexcept {
    return _mm256_cmp_pd(x, _mm256_set1_pd(bound), _CMP_GE_OQ);
}

// FromHexcone of hues h, each 0 up to 6: the sector floor(h) is the count of 1..5 at or below h.
__attribute__((target("avx"))) Rgb FromHexcone(__m256d h, __m256d hi, __m256d lo) noexcept {
    const __m256d one = _mm256_set1_pd(1);
    const __m256d two = _mm256_set1_pd(2);
    const __m256d from1 = AtLeast(h, 1);
    const __m256d from2 = AtLeast(h, 2);
    const __m256d from3 = AtLeast(h, 3);
    const __m256d from4 = AtLeast(h, 4);
    const __m256d from5 = AtLeast(h, 5);
    // sector & ~1 is 0, 2 or 4: 2 for each of 2 and 4 at or below h.
    const __m256d even = _mm256_add_pd(_mm256_and_pd(from2, two), _mm256_and_pd(from4, two));
    const __m256d within = _mm256_sub_pd(h, even);
    const __m256d distance = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(within, one));  // fabs
    const __m256d mid = _mm256_add_pd(lo, _mm256_mul_pd(_mm256_sub_pd(hi, lo), _mm256_sub_pd(one, distance)));
    // By sector 0 to 5: red hi, mid, lo, lo, mid, hi; green mid, hi, hi, mid, lo, lo; blue lo, lo, mid, hi, hi, mid.
    __m256d r = Where(from1, mid, hi);
    r = Where(from2, lo, r);
    r = Where(from4, mid, r);
    r = Where(from5, hi, r);
    __m256d g = Where(from1, hi, mid);
    g = Where(from3, mid, g);
    g = Where(from4, lo, g);
    __m256d b = Where(from2, mid, lo);
    b = Where(from3, hi, b);
    b = Where(from5, mid, b);
    return {r, g, b};
}

// Mod6 of x above -6 and below 12, where it takes 6 from x from 6 on instead of calling fmod.
__attribute__((target("avx"))) __m256d Mod6(__m256d x) noexcept {
    const __m256d six = _mm256_set1_pd(6);
    __m256d r = Where(AtLeast(x, 6), _mm256_sub_pd(x, six), x);
    r = Where(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ), _mm256_add_pd(r, six), r);
    return _mm256_andnot_pd(AtLeast(r, 6), r);
}

// RotateHue for a turn above -6 and below 6 sixths: the hue before it is -1 to 5, so both sums Mod6
// takes lie above -6 and below 12.
struct HueRotation {
    static constexpr int kChannels = 3;
    static constexpr bool kOnGrid = false;
    double turn;

    __attribute__((target("avx"))) void operator()(const __m256d* cb, __m256d* cs, const Grid& grid) const noexcept {
        const Rgb c = OnGrid(cb, grid);
        const __m256d one = _mm256_set1_pd(1);
        const __m256d mx = _mm256_max_pd(_mm256_max_pd(c.r, c.g), c.b);
        const __m256d mn = _mm256_min_pd(_mm256_min_pd(c.r, c.g), c.b);
        const __m256d d = Where(_mm256_cmp_pd(mx, mn, _CMP_EQ_OQ), one, _mm256_sub_pd(mx, mn));
        const __m256d redMost = _mm256_cmp_pd(mx, c.r, _CMP_EQ_OQ);
        const __m256d greenMost = _mm256_cmp_pd(mx, c.g, _CMP_EQ_OQ);
        // One quotient per pixel, of the difference its branch divides (red's before green's, blue's
        // otherwise), and then that branch's 2 or 4 added.
        const __m256d difference = Where(redMost, _mm256_sub_pd(c.g, c.b),
                                         Where(greenMost, _mm256_sub_pd(c.b, c.r), _mm256_sub_pd(c.r, c.g)));
        const __m256d quotient = _mm256_div_pd(difference, d);
        const __m256d h = Where(redMost, quotient,
                                Where(greenMost, _mm256_add_pd(_mm256_set1_pd(2), quotient),
                                      _mm256_add_pd(_mm256_set1_pd(4), quotient)));
        const Rgb out = FromHexcone(Mod6(_mm256_add_pd(Mod6(h), _mm256_set1_pd(turn))), mx, mn);
        cs[0] = out.r;
        cs[1] = out.g;
        cs[2] = out.b;
    }
};

struct Colorizing {
    static constexpr int kChannels = 3;
    static constexpr bool kOnGrid = false;
    ColorizeFactors factors;

    __attribute__((target("avx"))) void operator()(const __m256d* cb, __m256d* cs, const Grid& grid) const noexcept {
        const Rgb c = OnGrid(cb, grid);
        const __m256d one = _mm256_set1_pd(1);
        const __m256d mx = _mm256_max_pd(_mm256_max_pd(c.r, c.g), c.b);
        const __m256d mn = _mm256_min_pd(_mm256_min_pd(c.r, c.g), c.b);
        // Halving: x * 0.5 is the exact value x / 2 is, rounded the same.
        const __m256d l = _mm256_mul_pd(_mm256_add_pd(mx, mn), _mm256_set1_pd(0.5));
        const double lightness = factors.lightness;
        const __m256d lit = lightness < 0 ? _mm256_mul_pd(l, _mm256_set1_pd(1 + lightness))
                                          : _mm256_add_pd(l, _mm256_mul_pd(_mm256_sub_pd(one, l), _mm256_set1_pd(lightness)));
        const __m256d s = _mm256_set1_pd(factors.saturation);
        const __m256d darker = _mm256_mul_pd(lit, _mm256_set1_pd(1 + factors.saturation));
        const __m256d lighter = _mm256_sub_pd(_mm256_add_pd(lit, s), _mm256_mul_pd(lit, s));
        const __m256d hi = Where(_mm256_cmp_pd(lit, _mm256_set1_pd(0.5), _CMP_LE_OQ), darker, lighter);
        const __m256d lo = _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(2), lit), hi);
        const Rgb out = FromHexcone(_mm256_set1_pd(factors.hue), hi, lo);
        cs[0] = out.r;
        cs[1] = out.g;
        cs[2] = out.b;
    }
};

template <class Function>
__attribute__((target("avx"))) std::int32_t DrawQuads(const RowFormat& format, const Drawing& drawing,
                                                       const Function& function, const double* coverage,
                                                       Planes canvas, std::int32_t pixels) noexcept {
    constexpr int kColours = Function::kChannels;
    const Grid grid = GridOf(format);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1);
    const __m256d opacity = _mm256_set1_pd(drawing.opacity);
    const __m256d fill = _mm256_set1_pd(drawing.fill);
    double* const alpha = canvas[kColours];
    std::int32_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        const __m256d ac = _mm256_loadu_pd(alpha + p);
        const __m256d drawn = _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(coverage + p), opacity), fill);
        const __m256d as = _mm256_andnot_pd(_mm256_cmp_pd(ac, zero, _CMP_EQ_OQ), drawn);
        const __m256d untouched = _mm256_cmp_pd(as, zero, _CMP_EQ_OQ);
        const int untouchedLanes = _mm256_movemask_pd(untouched);
        if (untouchedLanes == 0xF) continue;
        __m256d cb[kColours];
        __m256d cs[kColours];
        for (int c = 0; c < kColours; ++c) cb[c] = _mm256_loadu_pd(canvas[c] + p);
        function(cb, cs, grid);
        // Drawn wholly, a colour on the grid is what the formula rounds to.
        const __m256d whole = Function::kOnGrid ? _mm256_cmp_pd(as, one, _CMP_EQ_OQ) : zero;
        const bool allWhole = _mm256_movemask_pd(whole) == 0xF;
        for (int c = 0; c < kColours; ++c) {
            __m256d colour = allWhole ? cs[c] : Where(whole, cs[c], AlphaKept(cb[c], cs[c], ac, as, grid));
            if (untouchedLanes != 0) colour = Where(untouched, cb[c], colour);
            _mm256_storeu_pd(canvas[c] + p, colour);
        }
        // 1 is on the grid: opaque pixels stay as they are.
        if (_mm256_movemask_pd(_mm256_cmp_pd(ac, one, _CMP_EQ_OQ)) != 0xF) {
            _mm256_storeu_pd(alpha + p, Where(untouched, ac, Round(ac, grid)));
        }
    }
    return p;
}

template <class Function>
__attribute__((target("avx"))) std::int32_t ColourQuads(const RowFormat& format, const Function& function,
                                                         Planes canvas, Planes source, std::int32_t pixels) noexcept {
    constexpr int kColours = Function::kChannels;
    const Grid grid = GridOf(format);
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

// `run` of the function in its quads' form, or 0 for one left to the per-pixel code.
template <class Run>
std::int32_t WithQuadFunction(const AdjustmentFunction& function, int colours, Run run) noexcept {
    switch (function.Kind()) {
        case Form::Tables:
            if (function.ColourTable(0) != nullptr) {
                return WithTables<ColourTables>(function, colours, &AdjustmentFunction::ColourTable, run);
            }
            return WithTables<LevelTables>(function, colours, &AdjustmentFunction::Table, run);
        case Form::HueRotation: {
            const double turn = function.HueTurn();
            return turn > -6 && turn < 6 ? run(HueRotation{turn}) : 0;
        }
        case Form::Colorize: return run(Colorizing{function.Colorizing()});
        default: return 0;
    }
}

}  // namespace

std::int32_t DrawAdjustedQuads(const RowFormat& format, const Drawing& drawing, const AdjustmentFunction& function,
                               const double* coverage, Planes canvas, std::int32_t pixels) noexcept {
    return WithQuadFunction(function, format.colours, [&](const auto& quadFunction) {
        return DrawQuads(format, drawing, quadFunction, coverage, canvas, pixels);
    });
}

std::int32_t AdjustedColourQuads(const RowFormat& format, const AdjustmentFunction& function, Planes canvas,
                                 Planes source, std::int32_t pixels) noexcept {
    return WithQuadFunction(function, format.colours, [&](const auto& quadFunction) {
        return ColourQuads(format, quadFunction, canvas, source, pixels);
    });
}

}  // namespace imbrel
