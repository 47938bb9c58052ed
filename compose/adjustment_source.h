// Reading an adjustment layer's deciding blocks from the document stream: once while its record is
// parsed, to know its kind and case, and again during an import for its settings.
#pragma once

#include <cstdint>

#include "compose/adjustment_settings.h"
#include "document/document_state.h"

namespace imbrel {

// Blocks whose data together are longer than this are taken as malformed, unread: no layout of a
// solved kind comes near it.
constexpr std::uint32_t kMaxAdjustmentData = 1u << 20;

// The colour model adjustment layers work in for the document: greyscale and duotone as greyscale,
// RGB and CMYK, at 8, 16 or 32 bits. False for any other document, which has no adjustment layers.
bool AdjustmentModel(const DocumentState& document, ColourModel* model) noexcept;

// The bytes ReadAdjustmentSource reads for the record: 0 when it reads none (a record that is no
// adjustment layer, a case known without the data, or blocks beyond kMaxAdjustmentData).
std::uint32_t AdjustmentSourceBytes(const DocumentState& document, const LayerRecord& record) noexcept;

// The settings of the record's adjustment, from its deciding blocks read from CurrentStream (on the
// calling thread) into `buffer`, which has `capacity` bytes, at least AdjustmentSourceBytes; the stream
// is left where the reads end. 0 with *settings filled; kZelErr_InvalidArgument, *settings untouched,
// for a record whose blocks name no adjustment in this document or a buffer too small; a failing
// read's result.
ZelResult ReadAdjustmentSource(const DocumentState& document, const LayerRecord& record, std::uint8_t* buffer,
                               std::uint32_t capacity, AdjustmentSettings* settings) noexcept;

// While the record is parsed, after the walk over its blocks has placed them: reads them into memory
// from the document's allocator, given back before this returns, and keeps the kind and case in the
// record. A record of a document without adjustment layers is left as no adjustment layer, with every
// adjustment field 0. 0, kZelErr_NoMemory, or a failing read's result.
ZelResult ReadAdjustmentKind(const DocumentState& document, LayerRecord& record) noexcept;

}  // namespace imbrel
