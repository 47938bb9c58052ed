// The property dictionary of one parsed layer, which also selects that layer.
#pragma once

#include <cstdint>

#include "document/document_state.h"

namespace imbrel {

// 0 with the new dictionary in *out (none when the host's factory gave none); kZelErr_InvalidArgument
// for an index outside the parsed layers, or the host's failure; *out is untouched on failure.
ZelResult BuildLayerProperties(const DocumentState& document, std::int32_t index, IZelPropertyBag** out) noexcept;

}  // namespace imbrel
