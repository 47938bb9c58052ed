// The filter in front of each PNG row, chosen per row as libpng does by default.
#pragma once

#include <cstdint>
#include <vector>

#include "hostapp/tool/png_writer.h"

namespace hostapp {

// False for palette images and depths below 8, whose rows libpng leaves unfiltered: a difference of
// palette indices or of packed bits predicts nothing.
bool FiltersAdaptively(const PngImage& image);

// Rows [first, end) of the image, each behind its filter type byte, appended to out. With adaptive
// filtering each row gets the filter (none, sub, up, average, Paeth) whose bytes, read as signed
// distances from zero, sum to the least; the first of them on a tie.
void AppendFilteredRows(const PngImage& image, std::uint32_t first, std::uint32_t end, std::vector<std::uint8_t>& out);

}  // namespace hostapp
