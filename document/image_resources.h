// The image-resources section: resolution and guides.
#pragma once

#include <cstdint>

#include "document/document_state.h"

namespace imbrel {

ZelResult ReadImageResources(DocumentState& document) noexcept;
ZelResult WalkImageResources(DocumentState& document, const std::uint8_t* data, std::int32_t n) noexcept;

}  // namespace imbrel
