// What a layer record's tagged blocks tell about the layer: its section kind, fill, clipping and
// knockout settings, its Unicode name, and where the adjustment blocks that decide its kind lie.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "document/supplementary_data.h"

namespace imbrel {

// Walks the blocks from the data's current offset and fills the record's fields for the keys
// it knows; other keys are passed over. Of the adjustment blocks only the places are kept (in a
// record of section kind 0), not their data. 0 or a failed read's result.
ZelResult ReadRecordBlocks(LayerRecord& record, SupplementaryData& extra, std::int16_t version) noexcept;

}  // namespace imbrel
