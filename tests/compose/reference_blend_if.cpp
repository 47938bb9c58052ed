// The weight a layer's blending ranges give a pixel.
#include "tests/compose/reference_layer.h"

#include <algorithm>

#include "tests/compose/reference_blend.h"

namespace composeref {
namespace {

// One entry (black-low, black-high, white-low, white-high) at v, a value times 255. Outside
// black-low .. white-high the weight is 0; inside, the white ramp's value where v is on it (also
// where the ramps overlap), else the black ramp's, else 1. A ramp of no width holds no value, so
// it is a step, and the entry 0, 0, 255, 255 weighs 1 everywhere.
double EntryWeight(const std::uint8_t* entry, double v) {
    const double blackLow = entry[0];
    const double blackHigh = entry[1];
    const double whiteLow = entry[2];
    const double whiteHigh = entry[3];
    if (v < blackLow || v > whiteHigh) return 0;
    if (v > whiteLow) return (whiteHigh - v) / (whiteHigh - whiteLow);
    if (v < blackHigh) return (v - blackLow) / (blackHigh - blackLow);
    return 1;
}

}  // namespace

// Pairs come grey first, then one per colour channel (greyscale: the grey pair alone); pairs that
// are missing weigh 1, bytes past the last pair the document uses are not read.
double BlendIfWeight(const Grid& grid, const LayerRecord& layer, const Colour& source, const Colour& backdrop) {
    const std::size_t used = grid.model == ColourModel::Grey ? 1 : 1 + static_cast<std::size_t>(grid.colours);
    const std::size_t pairs = std::min(used, layer.blendingRanges.size() / 8);
    double weight = 1;
    for (std::size_t p = 0; p < pairs; ++p) {
        const std::uint8_t* pair = layer.blendingRanges.data() + 8 * p;
        const double s = p == 0 ? Lum(grid, source) : source[p - 1];
        const double b = p == 0 ? Lum(grid, backdrop) : backdrop[p - 1];
        weight = weight * EntryWeight(pair, s * 255);
        weight = weight * EntryWeight(pair + 4, b * 255);
    }
    return weight;
}

}  // namespace composeref
