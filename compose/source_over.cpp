// The source-over formula on two doubles at a time (SSE2, every x86 the plug-in runs on) or four (AVX,
// chosen at run time), and one at a time for the span's last pixels. The kept lanes are chosen by bit
// masks: without AVX2 the compiler turns blendv into a branch per lane.
#include "compose/source_over.h"

#include <immintrin.h>

#include "compose/vector_support.h"

namespace imbrel {
namespace {

// Draws a span of source colour over a backdrop in three passes. SourceOverAlphas works out each
// pixel's source and result alpha, unrounded. SourceOverColour mixes one colour channel in place
// from them and rounds it, and SourceOverAlphaOnGrid stores the result alpha rounded. Where the
// canvas's own alpha row serves as the backdrop alpha, that last pass has to wait for all the
// colour channels, as the formula needs the alpha from before the draw. In each pass a vector loop
// takes whole groups of pixels and returns where it stopped, and a scalar loop finishes from
// there.
constexpr double kRounder = 6755399441055744.0;

// With as = ab = 0.5 the result alpha is 0.75; a source of 1, a blend of 0.5 and a canvas colour
// of 0 sum to 0.25 + 0.125 + 0 = 0.375, which over 0.75 gives 0.5.
double OneColour(const SourceOverSpan& s, std::int32_t p) noexcept {
    const double as = s.sourceAlpha[p];
    const double ab = s.backdropAlpha[p];
    const double cr = (as * (1 - ab) * s.source[p] + as * ab * s.blend[p] + (1 - as) * ab * s.colour[p]) / s.resultAlpha[p];
    // Where both alphas are 0 the quotient is 0/0, a NaN, and this test discards it. A pixel the
    // source does not reach keeps its exact value, even one off the grid.
    return as == 0 ? s.colour[p] : OnGrid(cr, s.top);
}

std::int32_t ColourPairs(const SourceOverSpan& s) noexcept {
    const __m128d one = _mm_set1_pd(1);
    const __m128d zero = _mm_setzero_pd();
    const __m128d top = _mm_set1_pd(s.top);
    const __m128d rounder = _mm_set1_pd(kRounder);
    std::int32_t p = 0;
    for (; p + 2 <= s.pixels; p += 2) {
        const __m128d as = _mm_loadu_pd(s.sourceAlpha + p);
        const __m128d ab = _mm_loadu_pd(s.backdropAlpha + p);
        const __m128d cb = _mm_loadu_pd(s.colour + p);
        // The products and sums keep OneColour's order. Floating-point results depend on it, and a
        // difference in the last bit can tip a value near a half to the next level.
        const __m128d first = _mm_mul_pd(_mm_mul_pd(as, _mm_sub_pd(one, ab)), _mm_loadu_pd(s.source + p));
        const __m128d second = _mm_mul_pd(_mm_mul_pd(as, ab), _mm_loadu_pd(s.blend + p));
        const __m128d third = _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(one, as), ab), cb);
        const __m128d sum = _mm_add_pd(_mm_add_pd(first, second), third);
        const __m128d ar = _mm_loadu_pd(s.resultAlpha + p);
        // The division is skipped only when both lanes are 1; otherwise both divide, which leaves
        // a lane of 1 as it was.
        const __m128d cr = _mm_movemask_pd(_mm_cmpeq_pd(ar, one)) == 0x3 ? sum : _mm_div_pd(sum, ar);
        // At top 255 a colour of 0.5 is 127.5 and becomes level 128. The sum and difference must
        // stay as written: compiler options that let floating-point sums be reassociated could
        // cancel the rounder and leave the value unrounded.
        __m128d level = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(cr, top), rounder), rounder);
        // The operand order matters: max returns its second operand when either is a NaN, so the
        // 0/0 of a fully transparent pixel becomes 0 here before the mask drops it.
        level = _mm_min_pd(_mm_max_pd(level, zero), top);
        const __m128d rounded = _mm_div_pd(level, top);
        const __m128d untouched = _mm_cmpeq_pd(as, zero);
        _mm_storeu_pd(s.colour + p, _mm_or_pd(_mm_and_pd(untouched, cb), _mm_andnot_pd(untouched, rounded)));
    }
    return p;
}

// The attribute allows AVX instructions in this function alone, so the rest of the file still runs
// on a processor without them. Call it only once HasAvx() has said yes.
__attribute__((target("avx"))) std::int32_t ColourQuads(const SourceOverSpan& s) noexcept {
    const __m256d one = _mm256_set1_pd(1);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d top = _mm256_set1_pd(s.top);
    const __m256d rounder = _mm256_set1_pd(kRounder);
    std::int32_t p = 0;
    for (; p + 4 <= s.pixels; p += 4) {
        const __m256d as = _mm256_loadu_pd(s.sourceAlpha + p);
        const __m256d ab = _mm256_loadu_pd(s.backdropAlpha + p);
        const __m256d cb = _mm256_loadu_pd(s.colour + p);
        const __m256d first = _mm256_mul_pd(_mm256_mul_pd(as, _mm256_sub_pd(one, ab)), _mm256_loadu_pd(s.source + p));
        const __m256d second = _mm256_mul_pd(_mm256_mul_pd(as, ab), _mm256_loadu_pd(s.blend + p));
        const __m256d third = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(one, as), ab), cb);
        const __m256d sum = _mm256_add_pd(_mm256_add_pd(first, second), third);
        const __m256d ar = _mm256_loadu_pd(s.resultAlpha + p);
        // Over an opaque backdrop the result is opaque, and a division by 1 changes nothing.
        const __m256d cr = _mm256_movemask_pd(_mm256_cmp_pd(ar, one, _CMP_EQ_OQ)) == 0xF ? sum : _mm256_div_pd(sum, ar);
        __m256d level = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(cr, top), rounder), rounder);
        level = _mm256_min_pd(_mm256_max_pd(level, zero), top);
        const __m256d rounded = _mm256_div_pd(level, top);
        const __m256d untouched = _mm256_cmp_pd(as, zero, _CMP_EQ_OQ);
        _mm256_storeu_pd(s.colour + p,
                         _mm256_or_pd(_mm256_and_pd(untouched, cb), _mm256_andnot_pd(untouched, rounded)));
    }
    return p;
}

// The source alpha is stored before the backdrop is loaded, so `source` must not overlap
// `backdrop`. Coverage 0.5 at opacity 0.5 and fill 1 gives a source alpha of 0.25; over a backdrop
// of 0.5 the result is 0.25 + 0.5 * 0.75 = 0.625.
std::int32_t AlphaPairs(const double* coverage, double opacity, double fill, const double* backdrop, double* source,
                        double* result, std::int32_t pixels) noexcept {
    const __m128d one = _mm_set1_pd(1);
    const __m128d o = _mm_set1_pd(opacity);
    const __m128d f = _mm_set1_pd(fill);
    std::int32_t p = 0;
    for (; p + 2 <= pixels; p += 2) {
        const __m128d as = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(coverage + p), o), f);
        _mm_storeu_pd(source + p, as);
        _mm_storeu_pd(result + p, _mm_add_pd(as, _mm_mul_pd(_mm_loadu_pd(backdrop + p), _mm_sub_pd(one, as))));
    }
    return p;
}

__attribute__((target("avx"))) std::int32_t AlphaQuads(const double* coverage, double opacity, double fill,
                                                        const double* backdrop, double* source, double* result,
                                                        std::int32_t pixels) noexcept {
    const __m256d one = _mm256_set1_pd(1);
    const __m256d o = _mm256_set1_pd(opacity);
    const __m256d f = _mm256_set1_pd(fill);
    std::int32_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        const __m256d as = _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(coverage + p), o), f);
        _mm256_storeu_pd(source + p, as);
        _mm256_storeu_pd(result + p,
                         _mm256_add_pd(as, _mm256_mul_pd(_mm256_loadu_pd(backdrop + p), _mm256_sub_pd(one, as))));
    }
    return p;
}

std::int32_t GridPairs(const double* source, const double* result, double* alpha, std::int32_t pixels,
                       double top) noexcept {
    const __m128d zero = _mm_setzero_pd();
    const __m128d most = _mm_set1_pd(top);
    const __m128d rounder = _mm_set1_pd(kRounder);
    std::int32_t p = 0;
    for (; p + 2 <= pixels; p += 2) {
        __m128d level = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(result + p), most), rounder), rounder);
        level = _mm_min_pd(_mm_max_pd(level, zero), most);
        // The test is on the source alpha being exactly 0, not on whether the alpha changes: the
        // faintest source still puts the pixel's alpha on the grid.
        const __m128d untouched = _mm_cmpeq_pd(_mm_loadu_pd(source + p), zero);
        const __m128d kept = _mm_loadu_pd(alpha + p);
        _mm_storeu_pd(alpha + p, _mm_or_pd(_mm_and_pd(untouched, kept), _mm_andnot_pd(untouched, _mm_div_pd(level, most))));
    }
    return p;
}

__attribute__((target("avx"))) std::int32_t GridQuads(const double* source, const double* result, double* alpha,
                                                       std::int32_t pixels, double top) noexcept {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d most = _mm256_set1_pd(top);
    const __m256d rounder = _mm256_set1_pd(kRounder);
    std::int32_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        // A result alpha of 0.625 at top 255 is 159.375, which becomes level 159 and is stored as
        // 159 / 255.
        __m256d level = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(result + p), most), rounder), rounder);
        level = _mm256_min_pd(_mm256_max_pd(level, zero), most);
        const __m256d untouched = _mm256_cmp_pd(_mm256_loadu_pd(source + p), zero, _CMP_EQ_OQ);
        const __m256d kept = _mm256_loadu_pd(alpha + p);
        const __m256d rounded = _mm256_div_pd(level, most);
        _mm256_storeu_pd(alpha + p, _mm256_or_pd(_mm256_and_pd(untouched, kept), _mm256_andnot_pd(untouched, rounded)));
    }
    return p;
}

// At most one of Quads and Pairs holds for a given value; where neither does, the scalar loops
// take the whole span.
bool Quads(Lanes lanes) noexcept { return lanes == Lanes::Widest && HasAvx(); }
bool Pairs(Lanes lanes) noexcept { return lanes == Lanes::Two || (lanes == Lanes::Widest && !HasAvx()); }

}  // namespace

void SourceOverColour(const SourceOverSpan& span, Lanes lanes) noexcept {
    std::int32_t p = 0;
    if (Pairs(lanes)) p = ColourPairs(span);
    // Two vector passes over one span would draw the source twice, because the colour is both read
    // and written; the exclusive choice prevents that.
    if (Quads(lanes)) p = ColourQuads(span);
    for (; p < span.pixels; ++p) span.colour[p] = OneColour(span, p);
}

void SourceOverAlphas(const double* coverage, double opacity, double fill, const double* backdropAlpha,
                      double* sourceAlpha, double* resultAlpha, std::int32_t pixels, Lanes lanes) noexcept {
    std::int32_t p = 0;
    if (Pairs(lanes)) p = AlphaPairs(coverage, opacity, fill, backdropAlpha, sourceAlpha, resultAlpha, pixels);
    if (Quads(lanes)) p = AlphaQuads(coverage, opacity, fill, backdropAlpha, sourceAlpha, resultAlpha, pixels);
    // Of 7 pixels the four-lane loop takes 0 to 3 and returns 4, leaving 4 to 6 to this loop; an
    // empty span does nothing.
    for (; p < pixels; ++p) {
        sourceAlpha[p] = coverage[p] * opacity * fill;
        resultAlpha[p] = sourceAlpha[p] + backdropAlpha[p] * (1 - sourceAlpha[p]);
    }
}

// Takes the same unrounded alphas that the colour pass divides by, so rounding the stored alpha
// does not disturb the colours.
void SourceOverAlphaOnGrid(const double* sourceAlpha, const double* resultAlpha, double* alpha, std::int32_t pixels,
                           double top, Lanes lanes) noexcept {
    std::int32_t p = 0;
    if (Pairs(lanes)) p = GridPairs(sourceAlpha, resultAlpha, alpha, pixels, top);
    if (Quads(lanes)) p = GridQuads(sourceAlpha, resultAlpha, alpha, pixels, top);
    for (; p < pixels; ++p) {
        if (sourceAlpha[p] != 0) alpha[p] = OnGrid(resultAlpha[p], top);
    }
}

}  // namespace imbrel
