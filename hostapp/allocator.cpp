// The host allocator: refusals, live-address tracking and misuse on unknown addresses.
#include "hostapp/allocator.h"

#include <cstdlib>
#include <cstring>

#include "hostapp/host_internals.h"

namespace hostapp {

// The allocator has no published interface id of its own; it answers for IZelUnknown only.
HostAllocator::HostAllocator(Host& host) : host_(host), life_(host, ObjectLife::Kind::Permanent) {}

HostAllocator::~HostAllocator() {
    for (auto& [address, bytes] : live_) std::free(address);
}

ZelResult ZEL_STDCALL HostAllocator::QueryInterface(const ZelGuid* interfaceId, void** out) {
    return QueryOwn(host_, this, zel_id::kUnknown, interfaceId, out);
}

std::uint32_t ZEL_STDCALL HostAllocator::AddRef() { return life_.AddRef(); }
std::uint32_t ZEL_STDCALL HostAllocator::Release() { return life_.Release(); }

void* ZEL_STDCALL HostAllocator::Allocate(std::uint32_t bytes) {
    Accounting& counts = host_.Counts();
    ++counts.allocationsRequested;
    if (host_.Faults().ShouldRefuse(Call::Allocate)) return nullptr;
    // A zero-byte request still gets an address of its own, so it can be told apart and freed.
    void* address = std::malloc(bytes == 0 ? 1 : bytes);
    if (address == nullptr) return nullptr;
    // Filled like new blocks, so that reads of bytes nobody wrote show.
    if (const auto fill = host_.BlockFill()) std::memset(address, *fill, bytes);
    live_.emplace(address, bytes);
    ++counts.liveAllocations;
    counts.liveAllocationBytes += bytes;
    return address;
}

ZelResult ZEL_STDCALL HostAllocator::Free(void* address) {
    if (address == nullptr) return kZelOk;  // as free(): nothing to give back
    auto found = live_.find(address);
    if (found == live_.end()) return Misused(host_);
    Accounting& counts = host_.Counts();
    --counts.liveAllocations;
    counts.liveAllocationBytes -= found->second;
    std::free(address);
    live_.erase(found);
    return kZelOk;
}

}  // namespace hostapp
