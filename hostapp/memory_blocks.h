// The host's movable memory: 32-bit handles never reused, lock counts, fill pattern and a size limit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "host/zel_object_services.h"
#include "hostapp/fresh_pages.h"
#include "hostapp/object_life.h"

namespace hostapp {

class Host;

class HostMemoryBlocks final : public IZelMemoryBlocks {
public:
    explicit HostMemoryBlocks(Host& host);

    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;
    ZelBlock ZEL_STDCALL AllocateBlock(std::int32_t size) override;
    ZelResult ZEL_STDCALL ResizeBlock(ZelBlock block, std::int32_t size) override;
    ZelResult ZEL_STDCALL FreeBlock(ZelBlock block) override;
    std::int32_t ZEL_STDCALL BlockSize(ZelBlock block) override;
    ZelBlock ZEL_STDCALL DuplicateBlock(ZelBlock block) override;
    void* ZEL_STDCALL LockBlock(ZelBlock block) override;
    ZelResult ZEL_STDCALL UnlockBlock(ZelBlock block) override;

    const ObjectLife& Life() const { return life_; }

private:
    struct Block {
        // At least one byte, so even an empty block has an address: from the heap, or mapped for it.
        std::unique_ptr<std::uint8_t[]> heap;
        FreshPages pages;
        std::uint8_t* bytes = nullptr;
        std::int32_t size = 0;
        std::int32_t locks = 0;
    };
    Block* Find(ZelBlock block);  // none, counting misuse, for a handle that is not live

    Host& host_;
    ObjectLife life_;
    std::map<ZelBlock, Block> live_;
    ZelBlock lastHandle_ = 0;
};

}  // namespace hostapp
