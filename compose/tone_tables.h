// Tables over a document's levels for the tone adjustments: entry k holds the output level for
// input level k, rounded to the grid. A table has GridTop(depth) + 1 entries.
#pragma once

#include <cstdint>

#include "compose/adjustment_settings.h"
#include "compose/colour_model.h"

namespace imbrel {

// The grid's top level: 255 at depth 8, 65535 at 16 (and 32, whose results lie on the 16-bit grid).
constexpr int GridTop(int depth) noexcept { return depth == 8 ? 255 : 65535; }

void FillInvertTable(int depth, std::uint16_t* table) noexcept;
void FillPosterizeTable(const PosterizeSettings& posterize, int depth, std::uint16_t* table) noexcept;
void FillLevelsTable(const LevelsRecord& record, int depth, std::uint16_t* table) noexcept;
// The identity when the curve has no points.
void FillCurveTable(const Curve& curve, int depth, std::uint16_t* table) noexcept;
void FillExposureTable(const ExposureSettings& exposure, ColourModel model, int depth, std::uint16_t* table) noexcept;
void FillBrightnessTable(const BrightnessSettings& brightness, int depth, std::uint16_t* table) noexcept;

// table[k] = after[table[k]]: `table` first, then `after`.
void ComposeTables(std::uint16_t* table, const std::uint16_t* after, int depth) noexcept;

}  // namespace imbrel
