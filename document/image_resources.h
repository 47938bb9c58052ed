// The image-resources section: resolution, guides and whether the composite is the document's own.
#pragma once

#include <cstdint>

#include "document/document_state.h"

namespace imbrel {

constexpr std::uint16_t kResolutionResource = 1005;
constexpr std::uint16_t kGuidesResource = 1032;
constexpr std::uint16_t kVersionInfoResource = 1057;

// Starts from the construction resolution, no guides and a composite of the document's own, reads
// the section into a temporary block and walks it; leaves the stream just after the section.
// 0, kZelErr_ReadFailed, kZelErr_NoMemory, kZelErr_BadResources or the host's position result.
ZelResult ReadImageResources(DocumentState& document) noexcept;
// Walks the n bytes of resource blocks at data, never reading outside them.
ZelResult WalkImageResources(DocumentState& document, const std::uint8_t* data, std::int32_t n) noexcept;

}  // namespace imbrel
