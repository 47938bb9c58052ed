// The host instance object: owner of plug-in interface objects, counting what it is asked.
#include "hostapp/host.h"

namespace hostapp {

HostInstance::HostInstance(IZelServiceProvider* serviceProvider, IZelAllocator* hostAllocator) {
    unused = 0;
    services = serviceProvider;
    allocator = hostAllocator;
}

ZelResult ZEL_STDCALL HostInstance::QueryInterface(const ZelGuid* interfaceId, void** out) {
    if (interfaceId != nullptr) queriedIds.push_back(*interfaceId);
    if (out != nullptr) *out = nullptr;
    return queryAnswer;
}

std::uint32_t ZEL_STDCALL HostInstance::AddRef() {
    ++addRefCalls;
    return ++refs_;
}

std::uint32_t ZEL_STDCALL HostInstance::Release() {
    ++releaseCalls;
    if (refs_ == 0) {
        ++overReleases;
        return 0;
    }
    return --refs_;
}

}  // namespace hostapp
