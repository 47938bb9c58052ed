// Which layers are adjustment layers, and what the reference compositor makes of each one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tests/compose/reference_input.h"
#include "tests/compose/reference_pixel.h"

namespace composeref {

enum class AdjustmentStatus : std::uint8_t { Applied, Approximate, PassedOver };

struct AdjustmentDecision {
    std::string key;  // the block whose key gives the layer its kind, such as "Alev"
    AdjustmentStatus status = AdjustmentStatus::Applied;
    std::string caseName;  // empty where the adjustment is applied exactly
};

// A function of the backdrop's colour, which it takes at its nearest levels.
using AdjustmentFunction = std::function<Colour(const Colour&)>;

struct Adjustment {
    AdjustmentDecision decision;
    AdjustmentFunction f;  // empty where the layer is passed over
};

// None for a record that is not an adjustment layer: a group's record or marker, or a layer with
// none of the adjustment keys among its blocks.
std::optional<Adjustment> AdjustmentOf(const Grid& grid, const LayerRecord& record);

// Every adjustment layer among the records, by its record.
using Adjustments = std::map<const LayerRecord*, Adjustment>;
Adjustments AdjustmentsOf(const Grid& grid, const std::vector<LayerRecord>& records);

// What the reference makes of layer `layer` (in record order) of the document; none when it is not
// an adjustment layer. Throws std::invalid_argument for a depth other than 8, 16 and 32, and
// std::out_of_range for a layer the document does not have.
std::optional<AdjustmentDecision> DecideAdjustment(const Document& document, std::size_t layer);

}  // namespace composeref
