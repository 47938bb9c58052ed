// What one layer record holds at a document position: its colour and shape, its mask, its blend-if weight.
#pragma once

#include <cstdint>
#include <optional>

#include "tests/compose/reference_pixel.h"

namespace composeref {

// The last entry with this id (the layer import also lets a later entry overwrite an earlier one).
const LayerChannel* FindChannel(const LayerRecord& layer, std::int16_t id);

// Sample `index` as a value: a level / M, or a light level clamped to 0..1 with NaN as 0.
double StoredValue(const Grid& grid, const LayerChannel& channel, std::size_t index);

struct LayerSample {
    Colour colour;  // as stored
    double shape = 1;  // channel -1, 1 without one
};

// None where the layer draws nothing: outside its bounds, or everywhere when its rectangle is empty
// or one of its colour channels is missing.
std::optional<LayerSample> SampleLayer(const Grid& grid, const LayerRecord& layer, std::int32_t x, std::int32_t y);

// The value of the mask that applies, 1 where none does.
double MaskValue(const Grid& grid, const LayerRecord& layer, std::int32_t x, std::int32_t y);

// The product of the blending ranges' weights: source entries on `source`, destination entries on `backdrop`.
double BlendIfWeight(const Grid& grid, const LayerRecord& layer, const Colour& source, const Colour& backdrop);

}  // namespace composeref
