// Bounded reads over a layer record's supplementary data, moving the stream only when needed.
#include "document/supplementary_data.h"

#include "document/big_endian.h"
#include "document/current_stream.h"

namespace imbrel {

// Keeps the wanted offset apart from the place where the stream stands, so SkipTo costs nothing
// until bytes are needed. Read seeks when the two differ and brings them together again once it
// succeeds.
ZelResult SupplementaryData::Read(void* buffer, std::int32_t count) noexcept {
    if (count < 0 || offset_ < 0 || count > Remaining()) return kZelErr_ReadFailed;
    if (streamOffset_ != offset_) {
        const ZelResult moved = SetStreamPosition(static_cast<std::int32_t>(start_ + offset_));
        if (moved != kZelOk) return moved;
    }
    const ZelResult result = ReadStreamBytes(buffer, count);
    if (result != kZelOk) return result;
    offset_ += count;
    streamOffset_ = offset_;
    return kZelOk;
}

ZelResult SupplementaryData::ReadBigEndian32(std::uint32_t* value) noexcept {
    std::uint8_t bytes[4];
    const ZelResult result = Read(bytes, sizeof bytes);
    // On failure the caller's value stays as it was.
    if (result == kZelOk) *value = BigEndian32At(bytes);
    return result;
}

ZelResult SupplementaryData::Finish() noexcept {
    offset_ = length_;
    // The move starts from streamOffset_, not offset_, since a SkipTo may have changed offset_
    // without moving the stream.
    return MoveStream(start_ + streamOffset_, static_cast<std::int32_t>(start_ + length_));
}

}  // namespace imbrel
