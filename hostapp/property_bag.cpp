// The host's property bag: typed values by key, copied in and out.
#include <cstring>

#include "hostapp/host_internals.h"

namespace hostapp {

namespace {

// The size a value of a fixed-size type must be put with; -1 for the types sized otherwise.
std::int32_t FixedSize(std::int32_t type) {
    switch (type) {
        case kZelValueInt32: return 4;
        case kZelValueBoolean: return 1;
        case kZelValueGuid: return 16;
        case kZelValueRectangle: return 16;
        default: return -1;
    }
}

bool KnownType(std::int32_t type) { return FixedSize(type) > 0 || type == kZelValueBytes || type == kZelValueString; }

}  // namespace

PropertyBag::PropertyBag(Host& host, ObjectLife::Kind kind) : host_(host), life_(host, kind) {}

ZelResult ZEL_STDCALL PropertyBag::QueryInterface(const ZelGuid* interfaceId, void** out) {
    // Bags have no published interface id; they answer for IZelUnknown only.
    return QueryOwn(host_, this, zel_id::kUnknown, interfaceId, out);
}

std::uint32_t ZEL_STDCALL PropertyBag::AddRef() { return life_.AddRef(); }
std::uint32_t ZEL_STDCALL PropertyBag::Release() { return life_.Release(); }

ZelResult ZEL_STDCALL PropertyBag::CountValues(std::int32_t*) { return Unsupported(host_); }
ZelResult ZEL_STDCALL PropertyBag::RemoveValue(const char*) { return Unsupported(host_); }

ZelResult ZEL_STDCALL PropertyBag::PutValue(std::int32_t type, const void* data, std::int32_t size, const char* key) {
    if (!life_.Usable()) return kZelErr_InvalidArgument;
    if (host_.Faults().ShouldRefuse(Call::PutValue)) return kRefused;
    // A put the plug-in can never mean: an unknown type, a size that does not fit it, no data.
    const std::int32_t fixed = FixedSize(type);
    if (key == nullptr || !KnownType(type) || (fixed > 0 && size != fixed) || (type == kZelValueBytes && size < 0) ||
        (data == nullptr && !(type == kZelValueBytes && size == 0))) {
        return Misused(host_);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t length = type == kZelValueString ? std::strlen(static_cast<const char*>(data))
                                                       : static_cast<std::size_t>(size);
    BagValue value{key, type, std::vector<std::uint8_t>(bytes, bytes + length), size};
    // A key put again keeps its place.
    for (BagValue& held : values_) {
        if (held.key == value.key) {
            held = std::move(value);
            return kZelOk;
        }
    }
    values_.push_back(std::move(value));
    return kZelOk;
}

ZelResult ZEL_STDCALL PropertyBag::GetValue(std::int32_t type, void* buffer, std::int32_t size, const char* key) {
    if (!life_.Usable()) return kZelErr_InvalidArgument;
    if (host_.Faults().ShouldRefuse(Call::GetValue)) return kRefused;
    if (key == nullptr) return Misused(host_);
    const BagValue* value = Find(key);
    if (value == nullptr || value->type != type) return kNoSuchValue;
    // Strings come back with their NUL; a buffer too small for the value gets nothing.
    const std::size_t needed = value->bytes.size() + (type == kZelValueString ? 1 : 0);
    if (size < 0 || static_cast<std::size_t>(size) < needed || (needed > 0 && buffer == nullptr)) {
        return kZelErr_InvalidArgument;
    }
    if (!value->bytes.empty()) std::memcpy(buffer, value->bytes.data(), value->bytes.size());
    if (type == kZelValueString) static_cast<char*>(buffer)[value->bytes.size()] = '\0';
    return kZelOk;
}

const BagValue* PropertyBag::Find(const std::string& key) const {
    for (const BagValue& value : values_) {
        if (value.key == key) return &value;
    }
    return nullptr;
}

std::optional<std::int32_t> PropertyBag::Int32(const std::string& key) const {
    const BagValue* value = Find(key);
    if (value == nullptr || value->type != kZelValueInt32) return std::nullopt;
    std::int32_t number = 0;
    std::memcpy(&number, value->bytes.data(), sizeof number);
    return number;
}

std::optional<std::string> PropertyBag::String(const std::string& key) const {
    const BagValue* value = Find(key);
    if (value == nullptr || value->type != kZelValueString) return std::nullopt;
    return std::string(value->bytes.begin(), value->bytes.end());
}

}  // namespace hostapp
