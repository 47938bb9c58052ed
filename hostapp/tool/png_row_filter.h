// The filter in front of each PNG row, chosen per row as libpng does by default.
#pragma once

#include <cstdint>
#include <vector>

#include "hostapp/tool/png_writer.h"

namespace hostapp {

// False for palette images and depths below 8, whose rows libpng leaves unfiltered: a difference of
// palette indices or of packed bits predicts nothing.
bool FiltersAdaptively(const PngImage& image);

// Filters rows of one image; it keeps the candidate rows it tries, so one filter serves many calls.
class RowFilter {
public:
    explicit RowFilter(const PngImage& image);

    // Rows [first, end), each behind its filter type byte, appended to out. With adaptive filtering
    // each row gets the filter (none, sub, up, average, Paeth) whose bytes, read as signed distances
    // from zero, sum to the least; the first of them on a tie.
    void Append(std::uint32_t first, std::uint32_t end, std::vector<std::uint8_t>& out);

private:
    const PngImage& image_;
    std::size_t rowBytes_;
    std::size_t left_;  // bytes per pixel, at least one: the distance to the byte on the left
    bool adaptive_;
    std::vector<std::uint8_t> zeros_;       // the row above the first
    std::vector<std::uint8_t> candidates_;  // sub, up, average and Paeth; none is the row itself
};

}  // namespace hostapp
