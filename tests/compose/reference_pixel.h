// A canvas pixel of the reference compositor and the grid its levels are rounded to.
#pragma once

#include <array>
#include <cstdint>

#include "tests/compose/reference_input.h"

namespace composeref {

// Straight colour, 0..1 per channel; channels past the document's colours stay 0.
using Colour = std::array<double, 4>;

struct Pixel {
    Colour colour{};
    double alpha = 0;
};

// The document's colours and the grid of its results: top level 255 at depth 8, 65535 at 16 and 32.
struct Grid {
    ColourModel model = ColourModel::Rgb;
    int colours = 3;
    bool lightLevels = false;  // depth 32: layer samples are floats
    double top = 255.0;
};

// Throws std::invalid_argument for a depth other than 8, 16 and 32.
Grid GridOf(const Document& document);

// x on the grid: its nearest level (halves to even), as a value again.
double OnGrid(const Grid& grid, double x);
// The colour and the alpha, each on its own.
Pixel OnGrid(const Grid& grid, const Pixel& pixel);
// The level of a value that is on the grid.
std::uint16_t LevelOf(const Grid& grid, double x);

}  // namespace composeref
