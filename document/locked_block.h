// Host memory blocks obtained and locked in one step, as the document uses them.
#pragma once

#include <cstdint>

#include "host/zel_object_services.h"

namespace imbrel {

// A new block of `size` bytes, locked. kZelErr_NoMemory when there is no block service, no
// block, or the lock is refused; then nothing is left allocated and the outputs are untouched.
ZelResult ObtainLockedBlock(IZelMemoryBlocks* blocks, std::int32_t size, ZelBlock* block, void** address) noexcept;

}  // namespace imbrel
