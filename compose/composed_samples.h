// A row of the composed canvas as the stored composite holds its samples: 8-bit, big-endian 16-bit, or
// big-endian 32-bit light levels.
#pragma once

#include <cstdint>

#include "compose/vector_lanes.h"

namespace imbrel {

// The row of one composed channel: its values, and the canvas alpha that mattes them with white (none:
// taken as they are, a colour with the transparency delivered, or the alpha itself).
struct ComposedRow {
    const double* values;
    const double* matte;
    std::int32_t pixels;
    std::int32_t bitDepth;
    double top;  // the grid's top level
};

// Each value x, or x α + (1 - α) rounded to the grid when matted, into `out` as a stored sample: its
// level at depths 8 and 16, the value itself as a single-precision float at depth 32.
void ComposedSamples(const ComposedRow& row, std::uint8_t* out, Lanes lanes = Lanes::Widest) noexcept;

}  // namespace imbrel
