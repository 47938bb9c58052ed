// The module-wide document stream and checked calls on it.
#include "document/current_stream.h"

#include <limits>

namespace imbrel {

IZelByteStream* CurrentStream = nullptr;

ZelResult ReadStreamBytes(void* buffer, std::int32_t count) noexcept {
    if (CurrentStream == nullptr) return kZelErr_ReadFailed;
    std::int32_t actual = 0;
    return CurrentStream->Read(buffer, count, &actual);
}

ZelResult GetStreamPosition(std::int32_t* position) noexcept {
    if (CurrentStream == nullptr) return kZelErr_ReadFailed;
    return CurrentStream->GetPosition(position);
}

ZelResult SetStreamPosition(std::int32_t position) noexcept {
    if (CurrentStream == nullptr) return kZelErr_ReadFailed;
    return CurrentStream->SetPosition(position);
}

ZelResult MoveStream(std::int64_t current, std::int32_t target) noexcept {
    if (current == target) return kZelOk;
    return SetStreamPosition(target);
}

bool PositionAfter(std::int64_t start, std::uint64_t length, std::int32_t* end) noexcept {
    constexpr std::int64_t kLast = std::numeric_limits<std::int32_t>::max();
    if (start < 0 || start > kLast || length > static_cast<std::uint64_t>(kLast - start)) return false;
    *end = static_cast<std::int32_t>(start + static_cast<std::int64_t>(length));
    return true;
}

ZelResult LocateSection(std::uint32_t length, std::int32_t* start, std::int32_t* end) noexcept {
    const ZelResult positioned = GetStreamPosition(start);
    if (positioned != kZelOk) return positioned;
    return PositionAfter(*start, length, end) ? kZelOk : kZelErr_ReadFailed;
}

}  // namespace imbrel
