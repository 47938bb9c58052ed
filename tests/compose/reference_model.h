// The reference compositor: a document's composite worked out from its layer records, one pixel at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/compose/reference_input.h"

namespace composeref {

// Planes of levels on the document's grid (0..255 at depth 8, 0..65535 at 16 and 32), row after row.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::vector<std::uint16_t>> planes;
};

// The colours (straight) and then the alpha of every pixel, composed from the layers. Throws
// std::invalid_argument for a depth other than 8, 16 and 32, a blend key that is not four
// characters, or samples that do not fit their rectangle or the depth.
Image Compose(const Document& document);

// The composite as handed over: with its alpha, the colours straight and the alpha after them;
// without, the colours matted with white (c · α + (1 − α), rounded to the grid).
Image Delivered(const Document& document, const Image& composite, bool withAlpha);

}  // namespace composeref
