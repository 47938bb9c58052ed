// Laying a layer's user mask over the layer's rectangle, in the alpha sample of every pixel.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "rows/channel_rows.h"
#include "pixels/placement.h"

namespace imbrel {

// The mask rectangle in document coordinates. A relative rectangle is offset by the layer's top
// and left here, where it is used; the LayerRecord keeps the values read. A negative width or
// height counts as 0 (bottom and right then equal top and left).
struct MaskArea {
    std::int32_t top;
    std::int32_t left;
    std::int32_t bottom;
    std::int32_t right;
    std::int32_t width;
    std::int32_t height;
};

// False when an edge or a size does not fit a signed 32-bit number.
bool LocateMask(const LayerRecord& layer, MaskArea* mask) noexcept;

// Writes (or scales by) the default colour `value`, as a stored mask byte would be, into columns
// start to end (excluded) of image row `row`.
void FillMaskSpan(const DocumentState& document, const PixelFrame& frame, const SampleTarget& target,
                  std::int32_t row, std::uint8_t value, std::int32_t start, std::int32_t end) noexcept;

// How the mask meets the layer's rows and columns, in document coordinates.
struct MaskOverlap {
    MaskArea mask;
    std::int64_t layerTop;
    std::int64_t firstPlaced;  // the document rows from here to `endPlaced` (excluded) get a mask row
    std::int64_t endPlaced;
    std::int64_t visible;   // mask columns over the layer
    std::int64_t leftFill;  // layer columns left of them
    std::int64_t skip;      // mask columns left of the layer
};
MaskOverlap MeasureOverlap(const MaskArea& mask, const LayerRecord& layer, std::int32_t columns,
                           std::int32_t rows) noexcept;

// Image row `row` of the layer gets `maskRow`, the decoded mask row level with it, where the mask
// lies over it and the default colour around it; with no mask row (none level with it), the
// default colour across.
void PlaceMaskRow(const DocumentState& document, const PixelFrame& frame, const SampleTarget& target,
                  const LayerRecord& layer, const MaskOverlap& overlap, std::int32_t row,
                  const std::uint8_t* maskRow) noexcept;

// Decodes the user-mask channel of `layer` (the selected layer, whose rectangle is the image) from
// where CurrentStream stands, its rows stored as `source` says: every pixel of the layer gets the
// mask's value at its document position, or the default colour outside the mask. Mask rows above
// the layer are read and dropped, rows below it not read.
ZelResult DecodeMaskChannel(const DocumentState& document, const PixelFrame& frame, const SampleTarget& target,
                            const RowSource& source, const LayerRecord& layer) noexcept;

}  // namespace imbrel
