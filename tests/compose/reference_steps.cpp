// Compositing formulas, each written in the order of its terms, in double precision.
#include "tests/compose/reference_steps.h"

namespace composeref {

Pixel Over(const Grid& grid, const Pixel& backdrop, const Paint& paint) {
    if (paint.alpha == 0) return backdrop;
    const double as = paint.alpha;
    const double ab = backdrop.alpha;
    const Colour b = Blend(grid, paint.kind, backdrop.colour, paint.colour, paint.fill);
    Pixel result;
    result.alpha = as + ab * (1 - as);
    for (int c = 0; c < grid.colours; ++c) {
        const double cs = paint.colour[c];
        const double cb = backdrop.colour[c];
        // The three weights are paint alone, both together and backdrop alone, and they add up to
        // the result's alpha; dividing by it makes the colour straight again. With as = ab = 0.5
        // each weighs 0.25 of an alpha of 0.75, a third of the colour.
        result.colour[c] =
            result.alpha == 0 ? 0 : (as * (1 - ab) * cs + as * ab * b[c] + (1 - as) * ab * cb) / result.alpha;
    }
    return result;
}

Pixel Recoloured(const Grid& grid, const Pixel& canvas, const Paint& paint) {
    const double as = paint.alpha;
    const double ac = canvas.alpha;
    const Colour b = Blend(grid, paint.kind, canvas.colour, paint.colour, paint.fill);
    Pixel result = canvas;
    for (int c = 0; c < grid.colours; ++c) {
        const double cc = canvas.colour[c];
        // The blend counts only as far as the canvas covers; at ac = 0.25 three quarters of the
        // mix is the paint's own colour.
        const double mix = (1 - ac) * paint.colour[c] + ac * b[c];
        result.colour[c] = cc + (mix - cc) * as;
    }
    return result;
}

Pixel Interpolated(const Grid& grid, const Pixel& from, const Pixel& to, double k) {
    Pixel result;
    result.alpha = from.alpha + (to.alpha - from.alpha) * k;
    for (int c = 0; c < grid.colours; ++c) {
        // Premultiplied, a pixel of alpha 0 lends no colour: from 0.8 at alpha 1 halfway to
        // nothing, p = 0.4 over alpha 0.5 is still 0.8.
        const double p0 = from.colour[c] * from.alpha;
        const double p1 = to.colour[c] * to.alpha;
        const double p = p0 + (p1 - p0) * k;
        // Avoids 0 / 0, whose NaN would spread into later steps.
        result.colour[c] = result.alpha == 0 ? 0 : p / result.alpha;
    }
    return result;
}

}  // namespace composeref
