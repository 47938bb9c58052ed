// The layer-and-mask section and its layer records.
#pragma once

#include <cstdint>

#include "document/document_state.h"

namespace imbrel {

// Reads the section head and every layer record. When the layer info holds no records, a document
// of 16 or 32 bits takes its layers from its layer block ("Ly16", "Ly32"), with
// layerChannelDataStart inside the block. On success with records the stream stands at
// layerChannelDataStart; a skipped section leaves it at the section's end. A failure leaves no
// layers. 0, kZelErr_ReadFailed, kZelErr_NoMemory or the host's position result.
ZelResult ReadLayerSection(DocumentState& document) noexcept;

// Fills the record of the document (its version, colour mode and depth as the header gave them) from
// the stream standing at `position`, the record's first byte; on success `position` becomes the
// record's end, after its supplementary data, where the stream then stands. 0, the failing stream
// call's own result, kZelErr_NotThisFormat (blend signature, more colour channels than a record can
// count), kZelErr_ReadFailed (data a 32-bit stream position cannot address) or kZelErr_NoMemory (the
// allocator refused the memory an adjustment layer's blocks are read into).
ZelResult ReadLayerRecord(LayerRecord& record, std::int64_t& position, const DocumentState& document) noexcept;

}  // namespace imbrel
