// Host memory blocks obtained and locked in one step.
#include "document/locked_block.h"

namespace imbrel {

// Pairs allocation with locking, so a caller gets either a block together with its address or
// nothing at all. HeldBlock obtains through the same function and keeps the service pointer beside
// the block, because unlocking and freeing later must go through it.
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

ZelResult HeldBlock::Obtain(IZelMemoryBlocks* blocks, std::int32_t size) noexcept {
    // The held block goes first, so a failed Obtain leaves the holder empty, not with its former
    // block.
    GiveBack();
    void* address = nullptr;
    const ZelResult result = ObtainLockedBlock(blocks, size, &block_, &address);
    if (result != kZelOk) return result;
    blocks_ = blocks;
    address_ = static_cast<std::uint8_t*>(address);
    return kZelOk;
}

void HeldBlock::GiveBack() noexcept {
    if (block_ == 0) return;
    blocks_->UnlockBlock(block_);
    blocks_->FreeBlock(block_);
    block_ = 0;
    address_ = nullptr;
}

}  // namespace imbrel
