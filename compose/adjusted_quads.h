// An adjustment layer's function over a canvas row four pixels at a time, on a processor with AVX2.
#pragma once

#include <cstdint>

#include "compose/adjustment_tables.h"
#include "compose/row_compositing.h"

namespace imbrel {

// DrawAdjustedNormal's work from the row's first pixel on, four pixels at a time, with the bits it
// gives one pixel at a time: how many pixels it drew, a multiple of 4, and 0 for a function it leaves
// to the caller (threshold, and a hue turned by a whole turn or more). Only on a processor with AVX2.
std::int32_t DrawAdjustedQuads(const RowFormat& format, const Drawing& drawing, const AdjustmentFunction& function,
                               const double* coverage, Planes canvas, std::int32_t pixels) noexcept;

// AdjustedColour's work likewise.
std::int32_t AdjustedColourQuads(const RowFormat& format, const AdjustmentFunction& function, Planes canvas,
                                 Planes source, std::int32_t pixels) noexcept;

}  // namespace imbrel
