// One colour channel of a source drawn over its backdrop, over a span of planes, on vectors where the
// processor has them.
#pragma once

#include <cstdint>

namespace imbrel {

// How many doubles at a time: the widest the processor has, or fewer (for tests of each width).
enum class Lanes : std::uint8_t { Widest, One, Two };

// The operands of one channel's span: the source's alpha αs and the result's αr per pixel, the backdrop's
// alpha αb, the source colour Cs, the blend B and the backdrop's colour Cb, which the result replaces.
struct SourceOverSpan {
    const double* sourceAlpha;
    const double* resultAlpha;
    const double* backdropAlpha;
    const double* source;
    const double* blend;
    double* colour;
    std::int32_t pixels;
    double top;  // the grid's top level
};

// Cr = (αs (1 - αb) Cs + αs αb B + (1 - αs) αb Cb) / αr, on the grid, where αs is not 0; the colour stays
// where it is. The same bits whatever the lanes, as every operation is done in the same order.
void SourceOverColour(const SourceOverSpan& span, Lanes lanes = Lanes::Widest) noexcept;

// αs = coverage x opacity x fill and αr = αs + αb (1 - αs), for every pixel.
void SourceOverAlphas(const double* coverage, double opacity, double fill, const double* backdropAlpha,
                      double* sourceAlpha, double* resultAlpha, std::int32_t pixels, Lanes lanes = Lanes::Widest) noexcept;

// The backdrop's alpha becomes αr on the grid where αs is not 0.
void SourceOverAlphaOnGrid(const double* sourceAlpha, const double* resultAlpha, double* alpha, std::int32_t pixels,
                           double top, Lanes lanes = Lanes::Widest) noexcept;

// x on the grid: round half to even of x * top, clamped to 0..top, over top; what the table of levels
// holds for that level.
inline double OnGrid(double x, double top) noexcept {
    constexpr double kRounder = 6755399441055744.0;  // adding and taking it away rounds to a whole number
    double level = (x * top + kRounder) - kRounder;
    level = level > 0 ? level : 0;
    level = level < top ? level : top;
    return level / top;
}

}  // namespace imbrel
