// Rounding to the document's grid, the one place where the reference compositor loses precision.
#include "tests/compose/reference_pixel.h"

#include <cmath>
#include <stdexcept>

namespace composeref {

Grid GridOf(const Document& document) {
    if (document.depth != 8 && document.depth != 16 && document.depth != 32) {
        throw std::invalid_argument("composeref: depth must be 8, 16 or 32");
    }
    // Every depth but 8 gets the top 65535 here, so without the check above a depth of 12 would
    // pass for 16.
    return {document.model, Colours(document.model), document.depth == 32, document.depth == 8 ? 255.0 : 65535.0};
}

// Halves go to even under the default rounding mode: at top 255, 0.5 is 127.5 and becomes 128/255.
double OnGrid(const Grid& grid, double x) { return std::nearbyint(x * grid.top) / grid.top; }

Pixel OnGrid(const Grid& grid, const Pixel& pixel) {
    Pixel rounded;
    for (int c = 0; c < grid.colours; ++c) rounded.colour[c] = OnGrid(grid, pixel.colour[c]);
    rounded.alpha = OnGrid(grid, pixel.alpha);
    return rounded;
}

std::uint16_t LevelOf(const Grid& grid, double x) {
    const double level = std::nearbyint(x * grid.top);
    // Written as a negation so that NaN, which fails both comparisons, throws too. It tests the
    // rounded level, so a hair above 1 still gives the top.
    if (!(level >= 0 && level <= grid.top)) throw std::logic_error("composeref: a result left 0..1");
    return static_cast<std::uint16_t>(level);
}

}  // namespace composeref
