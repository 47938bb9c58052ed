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

ZelResult NegotiateFormat(DocumentState& document, PixelLayout& layout, std::int16_t channels,
                          std::int32_t columns, std::int32_t rows) noexcept;
ZelResult SelectLayerFormat(DocumentState& document, IZelPropertyBag* selection, PixelLayout& layout) noexcept;
// Rewrites the description for targetKind and sets formatFlags for that conversion alone;
// kZelErr_NoMemory when a table it needs cannot be had.
ZelResult ConvertFormat(DocumentState& document, std::int32_t targetKind, PixelDescription& pixels) noexcept;
std::int32_t SelectionChannelCount(const DocumentState& document) noexcept;

}  // namespace imbrel
