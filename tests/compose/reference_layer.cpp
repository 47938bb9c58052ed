// A layer's stored colour and shape at a document position.
#include "tests/compose/reference_layer.h"

#include <algorithm>
#include <cmath>

namespace composeref {

// The scan runs on past a match, so with entries 0, 1, 0 it ends on the second 0; null when no
// entry has the id. The pointer leads into layer.channels and holds only while that vector is
// unchanged.
const LayerChannel* FindChannel(const LayerRecord& layer, std::int16_t id) {
    const LayerChannel* found = nullptr;
    for (const LayerChannel& channel : layer.channels) {
        if (channel.id == id) found = &channel;
    }
    return found;
}

double StoredValue(const Grid& grid, const LayerChannel& channel, std::size_t index) {
    if (grid.lightLevels) {
        const double level = channel.samples.levels()[index];
        // NaN is caught first because clamp's comparisons are all false for it and would let it
        // through.
        return std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
    }
    return channel.samples[index] / grid.top;
}

std::optional<LayerSample> SampleLayer(const Grid& grid, const LayerRecord& layer, std::int32_t x, std::int32_t y) {
    const docwriter::Rect& bounds = layer.bounds;
    if (y < bounds.top || y >= bounds.bottom || x < bounds.left || x >= bounds.right) return std::nullopt;
    // With left 2, top 1 and width 3, position (4, 2) is sample 1 · 3 + 2 = 5. The bounds test
    // above keeps both differences from going negative before the casts.
    const std::size_t index =
        static_cast<std::size_t>(y - bounds.top) * bounds.Width() + static_cast<std::size_t>(x - bounds.left);
    LayerSample sample;
    for (int c = 0; c < grid.colours; ++c) {
        const LayerChannel* channel = FindChannel(layer, static_cast<std::int16_t>(c));
        if (channel == nullptr) return std::nullopt;
        sample.colour[c] = StoredValue(grid, *channel, index);
    }
    if (const LayerChannel* transparency = FindChannel(layer, docwriter::Transparency)) {
        sample.shape = StoredValue(grid, *transparency, index);
    }
    return sample;
}

}  // namespace composeref
