// The host service provider.
#include "hostapp/service_provider.h"

#include "hostapp/bag_factory.h"
#include "hostapp/format_table.h"
#include "hostapp/host_internals.h"
#include "hostapp/stream_factory.h"

namespace hostapp {

// Hands out the host's services in two ways. QueryInterface returns an object that exists already,
// the host's memory blocks or this provider, and adds a reference to it; CreateInstance builds a
// new factory or table through the host's Make. Both set *out to null before the fault check and
// the id comparisons, so every refusal after that point leaves the caller with a null pointer.
ServiceProvider::ServiceProvider(Host& host) : host_(host), life_(host, ObjectLife::Kind::Permanent) {}

ZelResult ZEL_STDCALL ServiceProvider::QueryInterface(const ZelGuid* interfaceId, void** out) {
    if (out == nullptr || interfaceId == nullptr) return Misused(host_);
    *out = nullptr;
    if (host_.Faults().ShouldRefuse(Call::QueryService)) return kRefused;
    if (*interfaceId == zel_id::kMemoryBlocks) {
        IZelMemoryBlocks* blocks = host_.MemoryBlocks();
        // The caller gets a reference of its own, as with a new object, and gives it back through
        // Release.
        blocks->AddRef();
        *out = blocks;
        return kZelOk;
    }
    if (*interfaceId == zel_id::kUnknown) {
        AddRef();
        *out = static_cast<IZelUnknown*>(this);
        return kZelOk;
    }
    return kZelErr_NoInterface;
}

std::uint32_t ZEL_STDCALL ServiceProvider::AddRef() { return life_.AddRef(); }
std::uint32_t ZEL_STDCALL ServiceProvider::Release() { return life_.Release(); }

// Every request makes a new object with one reference for the caller.
ZelResult ZEL_STDCALL ServiceProvider::CreateInstance(const ZelGuid* classId, const ZelGuid* interfaceId,
                                                      void** out) {
    if (out == nullptr || classId == nullptr || interfaceId == nullptr) return Misused(host_);
    *out = nullptr;
    if (host_.Faults().ShouldRefuse(Call::CreateInstance)) return kRefused;
    // The class is settled before the interface, so an unknown class gives kZelErr_NoClass
    // whatever interface was asked for.
    if (!(*classId == zel_id::kHostServicesClass)) return kZelErr_NoClass;
    Host::Internals& inner = host_.Inner();
    if (*interfaceId == zel_id::kPropertyBagFactory) {
        *out = static_cast<IZelPropertyBagFactory*>(inner.Make<BagFactory>(host_));
    } else if (*interfaceId == zel_id::kStreamFactory) {
        *out = static_cast<IZelStreamFactory*>(inner.Make<StreamFactory>(host_));
    } else if (*interfaceId == zel_id::kFormatTable) {
        *out = static_cast<IZelFormatTable*>(inner.Make<FormatTable>(host_));
    } else {
        return kZelErr_NoInterface;
    }
    return kZelOk;
}

}  // namespace hostapp
