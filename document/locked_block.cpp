// Host memory blocks obtained and locked in one step.
#include "document/locked_block.h"

namespace imbrel {

ZelResult ObtainLockedBlock(IZelMemoryBlocks* blocks, std::int32_t size, ZelBlock* block, void** address) noexcept {
    if (blocks == nullptr) return kZelErr_NoMemory;
    const ZelBlock obtained = blocks->AllocateBlock(size);
    if (obtained == 0) return kZelErr_NoMemory;
    void* const locked = blocks->LockBlock(obtained);
    if (locked == nullptr) {
        blocks->FreeBlock(obtained);
        return kZelErr_NoMemory;
    }
    *block = obtained;
    *address = locked;
    return kZelOk;
}

}  // namespace imbrel
