// Opening CurrentStream for a reader operation.
#pragma once

#include "host/zel_abi.h"

namespace imbrel {

// Opens the stream a factory has just put into CurrentStream (`created` is the factory's result).
// Whatever the factory left in CurrentStream stays there, opened or not: the calling operation's
// CloseDocumentStream closes and releases it, as a stream that failed to open may still hold what
// a partly successful open took.
ZelResult OpenCreatedStream(ZelResult created) noexcept;

}  // namespace imbrel
