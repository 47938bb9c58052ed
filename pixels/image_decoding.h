// Decoding every channel of the composite image or of the selected layer into one interleaved block.
#pragma once

#include "document/document_state.h"
#include "host/zel_media_services.h"

namespace imbrel {

// Decodes into a block laid out exactly as the converted description says: rows of rowBytes,
// row 0 first. The block is written to *imageBlock as soon as it exists and belongs to the caller.
ZelResult DecodeImage(DocumentState& document, const PixelDescription& converted, ZelBlock* imageBlock) noexcept;

}  // namespace imbrel
