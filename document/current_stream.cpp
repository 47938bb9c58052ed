// The module-wide document stream and checked calls on it.
#include "document/current_stream.h"

namespace imbrel {

// Sends reads and moves to one shared stream while streamPosition shadows where it stands, so that
// a read past the reach is refused without asking the host. StreamOpened must follow each opening,
// or the position tracked for the previous stream would still be used.
IZelByteStream* CurrentStream = nullptr;

namespace {

constexpr std::int64_t kUnknown = -1;
// Where CurrentStream stands as far as these calls moved it; unknown after a failed call, until
// the next position is set or asked for.
std::int64_t streamPosition = kUnknown;

}  // namespace

void StreamOpened() noexcept { streamPosition = 0; }

ZelResult ReadStreamBytes(void* buffer, std::int32_t count) noexcept {
    if (CurrentStream == nullptr) return kZelErr_ReadFailed;
    // The sum is 64-bit, so it cannot overflow. From 0x7FFFFFFE a count of 1 passes and 2 is
    // refused; with the position unknown, the host decides.
    if (streamPosition != kUnknown && streamPosition + count > kStreamReach) return kZelErr_ReadFailed;
    std::int32_t actual = 0;
    const ZelResult result = CurrentStream->Read(buffer, count, &actual);
    streamPosition = result == kZelOk && streamPosition != kUnknown ? streamPosition + count : kUnknown;
    return result;
}

ZelResult GetStreamPosition(std::int32_t* position) noexcept {
    if (CurrentStream == nullptr) return kZelErr_ReadFailed;
    const ZelResult result = CurrentStream->GetPosition(position);
    streamPosition = result == kZelOk ? *position : kUnknown;
    return result;
}

ZelResult SetStreamPosition(std::int32_t position) noexcept {
    if (CurrentStream == nullptr) return kZelErr_ReadFailed;
    const ZelResult result = CurrentStream->SetPosition(position);
    streamPosition = result == kZelOk ? position : kUnknown;
    return result;
}

ZelResult ReadStreamAt(std::int64_t at, void* bytes, std::int64_t count) noexcept {
    if (count <= 0) return kZelOk;
    std::int32_t position = 0;
    std::int32_t end = 0;
    // Both ends are checked before the move, so a refused range leaves the stream in place. The
    // second check also proves that count fits the 32-bit cast below.
    if (!PositionAfter(at, 0, &position) || !PositionAfter(at, static_cast<std::uint64_t>(count), &end)) {
        return kZelErr_ReadFailed;
    }
    const ZelResult moved = SetStreamPosition(position);
    return moved != kZelOk ? moved : ReadStreamBytes(bytes, static_cast<std::int32_t>(count));
}

ZelResult MoveStream(std::int64_t current, std::int32_t target) noexcept {
    if (current == target) return kZelOk;
    return SetStreamPosition(target);
}

bool PositionAfter(std::int64_t start, std::uint64_t length, std::int32_t* end) noexcept {
    // Comparing with the room left avoids a sum that a huge length could wrap. From 0x7FFFFFF0, 15
    // bytes fit and 16 do not.
    if (start < 0 || start > kStreamReach || length > static_cast<std::uint64_t>(kStreamReach - start)) return false;
    *end = static_cast<std::int32_t>(start + static_cast<std::int64_t>(length));
    return true;
}

ZelResult LocateSection(std::uint64_t length, std::int32_t* start, std::int32_t* end) noexcept {
    const ZelResult positioned = GetStreamPosition(start);
    if (positioned != kZelOk) return positioned;
    // On this refusal start is already written, but end is not.
    return PositionAfter(*start, length, end) ? kZelOk : kZelErr_ReadFailed;
}

}  // namespace imbrel
