// The composite image made from the layers, as the documents' editor makes it, placed as the stored one is.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "pixels/delivered_layout.h"
#include "pixels/placement.h"

namespace imbrel {

// Whether the compositor can make this document's composite: greyscale, duotone, RGB and CMYK.
bool CanCompose(const DocumentState& document) noexcept;

// The composite channels the layers make: the colours, and the transparency after them when the layer
// count is negative and the header counts it. Further channels stay the stored composite's.
std::int32_t ComposedChannels(const DocumentState& document) noexcept;

// Composes the layers in bands of rows (on worker threads when the image is large enough: every host
// call stays on the calling thread, and the result is the same) and places the composed channels into
// `frame` as the stored composite's channels are placed: with the transparency as alpha the colour
// straight, otherwise matted with white. The stream's own result for a failed read, kZelErr_NoMemory.
ZelResult ComposeLayers(DocumentState& document, const DeliveredLayout& layout, const PixelFrame& frame) noexcept;

}  // namespace imbrel
