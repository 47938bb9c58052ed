// What a layer record's tagged blocks tell about the layer: its section kind, fill, clipping and
// knockout settings and its Unicode name.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "document/supplementary_data.h"

namespace imbrel {

// Walks the blocks from the data's current offset and fills the record's fields for the keys
// it knows; other keys are passed over. 0 or a failed read's result.
ZelResult ReadRecordBlocks(LayerRecord& record, SupplementaryData& extra, std::int16_t version) noexcept;

}  // namespace imbrel
