// The readers of the adjustment blocks with a layout of their own, one per kind.
#pragma once

#include "compose/adjustment_kinds.h"
#include "compose/adjustment_settings.h"
#include "compose/colour_model.h"

namespace imbrel {

// Each reads its block into the settings and returns the layer's case: Exact or an approximate
// case when the layer applies, the case that passes it over otherwise.
AdjustmentCase ReadLevelsBlock(const AdjustmentBlock& block, ColourModel model, LevelsSettings* levels) noexcept;
AdjustmentCase ReadCurvesBlock(const AdjustmentBlock& block, ColourModel model, CurvesSettings* curves) noexcept;
// From "Abcd" when the record has one, else from "Abri".
AdjustmentCase ReadBrightnessBlocks(const AdjustmentBlocks& blocks, BrightnessSettings* brightness) noexcept;
// For RGB documents: the other models pass hue/saturation over before its data is read.
AdjustmentCase ReadHueBlock(const AdjustmentBlock& block, HueSettings* hue) noexcept;

}  // namespace imbrel
