// The colour tables a negotiation offers: the grey ramp, the widened indexed table, the two-colour table.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "host/zel_media_services.h"

namespace imbrel {

// Replaces the document's colour-table block with a ramp of `entries` greys (2 to 256) and writes
// the same ramp, widened to 16 bits, into the description; entries from `entries` on repeat the last.
// kZelErr_NoMemory, with no table in place, when no block can be had.
ZelResult BuildGreyRamp(DocumentState& document, PixelDescription& pixels, std::int32_t entries) noexcept;

// Copies the document's 768-byte table into the description, each byte repeated in both halves of its
// 16-bit component. kZelErr_NoMemory when the document holds no table.
ZelResult WidenIndexedTable(const DocumentState& document, PixelDescription& pixels) noexcept;

// Replaces the document's colour-table block with black at index 0 and white everywhere else.
ZelResult BuildTwoColorTable(DocumentState& document, PixelDescription& pixels) noexcept;

}  // namespace imbrel
