// The host's format table.
#include "hostapp/format_table.h"

#include <cstring>

#include "hostapp/host_internals.h"

namespace hostapp {

// Answers a single format name with a fixed specification, and leaves the name and the caller's
// incoming specification with the host for later inspection.
FormatTable::FormatTable(Host& host) : host_(host), life_(host, ObjectLife::Kind::Transient) {}

ZelResult ZEL_STDCALL FormatTable::QueryInterface(const ZelGuid* interfaceId, void** out) {
    return QueryOwn(host_, this, zel_id::kFormatTable, interfaceId, out);
}

std::uint32_t ZEL_STDCALL FormatTable::AddRef() { return life_.AddRef(); }
std::uint32_t ZEL_STDCALL FormatTable::Release() { return life_.Release(); }

ZelResult ZEL_STDCALL FormatTable::LookUpFormat(const char* name, StreamFormatSpec* spec) {
    if (!life_.Usable()) return kZelErr_InvalidArgument;
    if (name == nullptr || spec == nullptr) return Misused(host_);
    if (host_.Faults().ShouldRefuse(Call::LookUpFormat)) return kRefused;
    // Both notes are made before the name is compared, so an unknown name is recorded too; a
    // refused call leaves the earlier notes in place.
    host_.NoteFormatName(name);
    host_.NoteLookUpSpec(*spec);
    if (std::strcmp(name, "kZelCfFormat_IB30") != 0) return kZelErr_InvalidArgument;
    // The assignment below replaces the whole structure, so this field is saved and put back: a
    // caller that had 7 there still finds 7.
    const std::int16_t unwritten = spec->unwritten;
    *spec = kLookedUpFormat;
    spec->unwritten = unwritten;
    return kZelOk;
}

}  // namespace hostapp
