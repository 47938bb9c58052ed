// Host memory blocks obtained and locked in one step, as the document uses them.
#pragma once

#include <cstdint>

#include "host/zel_object_services.h"

namespace imbrel {

// A new block of `size` bytes, locked. kZelErr_NoMemory when there is no block service, no
// block, or the lock is refused; then nothing is left allocated and the outputs are untouched.
ZelResult ObtainLockedBlock(IZelMemoryBlocks* blocks, std::int32_t size, ZelBlock* block, void** address) noexcept;

// A block held locked from Obtain until it is given back, at the latest when the holder goes.
class HeldBlock {
public:
    HeldBlock() noexcept = default;
    ~HeldBlock() { GiveBack(); }
    HeldBlock(const HeldBlock&) = delete;
    HeldBlock& operator=(const HeldBlock&) = delete;

    // A new block of `size` bytes in place of any held one; kZelErr_NoMemory as ObtainLockedBlock.
    ZelResult Obtain(IZelMemoryBlocks* blocks, std::int32_t size) noexcept;
    std::uint8_t* Bytes() const noexcept { return address_; }
    void GiveBack() noexcept;

private:
    IZelMemoryBlocks* blocks_ = nullptr;
    ZelBlock block_ = 0;
    std::uint8_t* address_ = nullptr;
};

}  // namespace imbrel
