// The host's property-bag factory.
#include "hostapp/bag_factory.h"

#include "hostapp/host_internals.h"

namespace hostapp {

// Gives out a new property bag for each CreateBag that passes three checks in turn: the factory is
// still usable, there is somewhere to put the bag, and the fault plan lets the call through.
BagFactory::BagFactory(Host& host) : host_(host), life_(host, ObjectLife::Kind::Transient) {}

ZelResult ZEL_STDCALL BagFactory::QueryInterface(const ZelGuid* interfaceId, void** out) {
    return QueryOwn(host_, this, zel_id::kPropertyBagFactory, interfaceId, out);
}

std::uint32_t ZEL_STDCALL BagFactory::AddRef() { return life_.AddRef(); }
std::uint32_t ZEL_STDCALL BagFactory::Release() { return life_.Release(); }

ZelResult ZEL_STDCALL BagFactory::CreateBag(IZelPropertyBag** out) {
    if (!life_.Usable()) return kZelErr_InvalidArgument;
    if (out == nullptr) return Misused(host_);
    *out = nullptr;
    // Asked after the null check, so a call without out never uses up a number in the plan. A
    // refused caller finds *out already null.
    if (host_.Faults().ShouldRefuse(Call::CreateBag)) return kRefused;
    *out = host_.NewBag();
    return kZelOk;
}

}  // namespace hostapp
