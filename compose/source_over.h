// A source drawn over a canvas row, its colour channels and its alpha together, on vectors where the
// processor has them.
#pragma once

#include <cstdint>

#include "compose/vector_lanes.h"

namespace imbrel {

// The operands of a row: the source's coverage, opacity and fill, its colour Cs and the blend B (planes
// `stride` values apart, as many as the canvas has colours), and the canvas row: its colours Cb, then its
// alpha αb, which the result replaces.
struct SourceOverRow {
    const double* coverage;
    double opacity;
    double fill;
    const double* source;
    std::int64_t sourceStride;
    const double* blend;
    std::int64_t blendStride;
    double* canvas;
    std::int64_t canvasStride;
    int colours;
    std::int32_t pixels;
    double top;  // the grid's top level
};

// With αs = coverage x opacity x fill and αr = αs + αb (1 - αs): where αs is not 0, each colour becomes
// Cr = (αs (1 - αb) Cs + αs αb B + (1 - αs) αb Cb) / αr and the alpha αr, both on the grid; elsewhere the
// canvas stays as it is. The same bits whatever the lanes, as every operation is done in the same order.
void SourceOver(const SourceOverRow& row, Lanes lanes = Lanes::Widest) noexcept;

}  // namespace imbrel
