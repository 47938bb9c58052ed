// The 26-byte header, the format check and the colour-mode data section.
#pragma once

#include "document/document_state.h"

namespace imbrel {

ZelResult ReadHeader(DocumentState& document) noexcept;
ZelResult CheckHeader(DocumentState& document) noexcept;
ZelResult ReadColorModeData(DocumentState& document) noexcept;

}  // namespace imbrel
