// The layer-and-mask section and its layer records.
#pragma once

#include "document/document_state.h"

namespace imbrel {

ZelResult ReadLayerSection(DocumentState& document) noexcept;
ZelResult ReadLayerRecord(LayerRecord& record) noexcept;

}  // namespace imbrel
