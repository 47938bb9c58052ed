// The 26-byte header, the format check and the colour-mode data section.
#pragma once

#include "document/document_state.h"

namespace imbrel {

constexpr std::int32_t kIndexedColorMode = 2;

// 0, kZelErr_ReadFailed or kZelErr_NotThisFormat; a refused header leaves the document unchanged.
ZelResult ReadHeader(DocumentState& document) noexcept;
// The format check on a freshly opened stream: kZelErr_NotThisFormat when none is open.
ZelResult CheckHeader(DocumentState& document) noexcept;
// Leaves the stream at the image-resources length word; an indexed document gets its colour table.
ZelResult ReadColorModeData(DocumentState& document) noexcept;

}  // namespace imbrel
