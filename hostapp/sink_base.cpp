// What both pixel sinks share: identity, reference counting, refusals and the unused slots.
#include "hostapp/host_internals.h"
#include "hostapp/pixel_sinks.h"

namespace hostapp {

SinkBase::SinkBase(Host& host) : host_(host), life_(host, ObjectLife::Kind::Transient) {}

// The sink is often a test's own object; it never reports back to a host that may be gone.
SinkBase::~SinkBase() = default;

ZelResult ZEL_STDCALL SinkBase::QueryInterface(const ZelGuid* interfaceId, void** out) {
    return QueryOwn(host_, this, zel_id::kPixelSink, interfaceId, out);
}

std::uint32_t ZEL_STDCALL SinkBase::AddRef() { return life_.AddRef(); }
std::uint32_t ZEL_STDCALL SinkBase::Release() { return life_.Release(); }

ZelResult ZEL_STDCALL SinkBase::SetProgress(std::int32_t, std::int32_t) { return Unsupported(host_); }
ZelResult ZEL_STDCALL SinkBase::Abort() { return Unsupported(host_); }

ZelResult SinkBase::Admit(Call call) {
    if (!life_.Usable()) return kZelErr_InvalidArgument;
    if (host_.Faults().ShouldRefuse(call)) return kRefused;
    return kZelOk;
}

}  // namespace hostapp
