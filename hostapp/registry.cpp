// The host registry: entries in the order they were created, each with a bag the registry keeps.
#include "hostapp/host_internals.h"

namespace hostapp {

// The registry has no published interface id of its own; it answers for IZelUnknown only.
Registry::Registry(Host& host) : host_(host), life_(host, ObjectLife::Kind::Permanent) {}

Registry::~Registry() = default;

ZelResult ZEL_STDCALL Registry::QueryInterface(const ZelGuid* interfaceId, void** out) {
    return QueryOwn(host_, this, zel_id::kUnknown, interfaceId, out);
}

std::uint32_t ZEL_STDCALL Registry::AddRef() { return life_.AddRef(); }
std::uint32_t ZEL_STDCALL Registry::Release() { return life_.Release(); }

ZelResult ZEL_STDCALL Registry::CreateEntry(void* context, const ZelGuid* classId, const ZelGuid* interfaceId,
                                            IZelPropertyBag** out) {
    if (out == nullptr || classId == nullptr || interfaceId == nullptr) return Misused(host_);
    *out = nullptr;
    if (host_.Faults().ShouldRefuse(Call::CreateEntry)) return kRefused;
    bags_.push_back(std::make_unique<PropertyBag>(host_, ObjectLife::Kind::Permanent));
    entries_.push_back(RegistryEntry{context, *classId, *interfaceId, bags_.back().get()});
    *out = bags_.back().get();
    return kZelOk;
}

ZelResult ZEL_STDCALL Registry::OpenEntry(void*, const ZelGuid*, const ZelGuid*, IZelPropertyBag**) {
    return Unsupported(host_);
}
ZelResult ZEL_STDCALL Registry::RemoveEntry(void*, const ZelGuid*) { return Unsupported(host_); }
ZelResult ZEL_STDCALL Registry::CountEntries(std::int32_t*) { return Unsupported(host_); }
ZelResult ZEL_STDCALL Registry::Flush() { return Unsupported(host_); }

}  // namespace hostapp
