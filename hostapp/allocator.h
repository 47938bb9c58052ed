// The host allocator: malloc-backed, every live address tracked with its size.
#pragma once

#include <cstdint>
#include <map>

#include "host/zel_object_services.h"
#include "hostapp/object_life.h"

namespace hostapp {

// Serves allocations through the plug-in's allocator interface and keeps a map from each live
// address to its size in 32 bits, so that a bare pointer is enough to tell whether it is live and
// how many bytes it stands for.
class Host;

class HostAllocator final : public IZelAllocator {
public:
    explicit HostAllocator(Host& host);
    ~HostAllocator();
    // A copy would list the same live addresses a second time and count references apart from the
    // original.
    HostAllocator(const HostAllocator&) = delete;
    HostAllocator& operator=(const HostAllocator&) = delete;

    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;
    void* ZEL_STDCALL Allocate(std::uint32_t bytes) override;
    ZelResult ZEL_STDCALL Free(void* address) override;

    const ObjectLife& Life() const { return life_; }

private:
    Host& host_;
    ObjectLife life_;
    std::map<void*, std::uint32_t> live_;
};

}  // namespace hostapp
