// The pixel layout offered to the sink, the conversion to the kind it asks for, and the layer selection.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "host/zel_media_services.h"

namespace imbrel {

// The three pixel-layout records of one negotiation.
struct PixelLayout {
    PixelDescription pixels;
    AlphaDescription alpha;
    std::int16_t layoutCode;
};

// Describes the image as the document holds it. `channels` are the composite's, or a layer's entries
// other than its user mask; the selected layer (selectedLayer) decides the alpha announcement, and a
// grey layer whose user mask is its only alpha gets one sample for it. kZelErr_NotThisFormat for what
// the decoders cannot deliver, kZelErr_NoMemory when a table or the row size cannot be had.
ZelResult NegotiateFormat(DocumentState& document, PixelLayout& layout, std::int16_t channels,
                          std::int32_t columns, std::int32_t rows) noexcept;
// Negotiates for the layer the dictionary names (none: the composite) and records it as selected.
// kZelErr_InvalidArgument, with nothing changed, for a dictionary without a readable index of a parsed layer.
ZelResult SelectLayerFormat(DocumentState& document, IZelPropertyBag* selection, PixelLayout& layout) noexcept;
// Rewrites the description for targetKind and sets formatFlags for that conversion alone;
// kZelErr_NoMemory when a table it needs cannot be had.
ZelResult ConvertFormat(DocumentState& document, std::int32_t targetKind, PixelDescription& pixels) noexcept;

}  // namespace imbrel
