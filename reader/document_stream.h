// Opening CurrentStream for a reader operation.
#pragma once

#include "host/zel_abi.h"

namespace imbrel {

// Opens the stream a factory has just put into CurrentStream (`created` is the factory's result).
// A stream that was not created or not opened is released unopened and CurrentStream becomes none,
// so CloseDocumentStream only ever closes a stream that is open.
ZelResult OpenCreatedStream(ZelResult created) noexcept;

}  // namespace imbrel
