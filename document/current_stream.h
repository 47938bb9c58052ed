// The module's one document stream, shared by every reader; none between operations.
#pragma once

#include <cstdint>

#include "host/zel_media_services.h"

namespace imbrel {

extern IZelByteStream* CurrentStream;

// Thin checked wrappers over CurrentStream; each returns the stream's own result.
ZelResult ReadStreamBytes(void* buffer, std::int32_t count) noexcept;
ZelResult GetStreamPosition(std::int32_t* position) noexcept;
ZelResult SetStreamPosition(std::int32_t position) noexcept;

}  // namespace imbrel
