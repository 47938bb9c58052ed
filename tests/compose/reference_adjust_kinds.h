// Each kind of adjustment from its block's data, and the tables over the levels they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/compose/reference_adjustment.h"

namespace composeref {

Adjustment PassedOver(std::string caseName);
// A block too short for its layout, or holding a value the formulas cannot take.
Adjustment Malformed();

// The backdrop's level of a colour value: the nearest one.
std::uint16_t NearestLevel(const Grid& grid, double value);

// Entries for every level of the document, 0 .. top.
using LevelTable = std::vector<std::uint16_t>;
LevelTable TableOf(const Grid& grid, const std::function<double(std::uint32_t level)>& entry);
// The input of entry k on the 0..255 scale of the adjustments' parameters.
double ScaleInput(const Grid& grid, std::uint32_t level);

// Each colour channel's own table (an empty or missing one changes nothing), then `all` on every
// colour channel (none when empty).
AdjustmentFunction TablesFunction(const Grid& grid, std::vector<LevelTable> perChannel, LevelTable all);

Adjustment InvertAdjustment(const Grid& grid);
Adjustment PosterizeAdjustment(const Grid& grid, const docwriter::Bytes& data);
Adjustment ExposureAdjustment(const Grid& grid, const docwriter::Bytes& data);
Adjustment ThresholdAdjustment(const Grid& grid, const docwriter::Bytes& data);
Adjustment LevelsAdjustment(const Grid& grid, const docwriter::Bytes& data);
Adjustment CurvesAdjustment(const Grid& grid, const docwriter::Bytes& data);
// From the settings descriptor ("Abcd") when the layer has one, else from the fixed fields ("Abri").
Adjustment BrightnessAdjustment(const Grid& grid, const docwriter::Bytes* descriptor, const docwriter::Bytes* fields);
Adjustment HueAdjustment(const Grid& grid, const docwriter::Bytes& data);

}  // namespace composeref
