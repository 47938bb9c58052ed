// The walk over a layer record's tagged blocks: unpadded, each checked against the data's end.
#include "document/record_blocks.h"

#include <algorithm>

#include "document/big_endian.h"

namespace imbrel {
namespace {

// Steps through length-prefixed blocks and hands each to a visitor through a BlockData that shares
// the walk's SupplementaryData. Visitors may leave the shared offset anywhere, so the walk notes
// where a block starts and sets the offset past it after Visit. A block that does not fit ends the
// walk with kZelOk, while a failed read or a visitor's failure is passed on.
constexpr std::int32_t kSignatureAndKeyBytes = 8;

}  // namespace

ZelResult BlockData::Read(std::int64_t offset, void* buffer, std::int32_t count) noexcept {
    // Subtracting on the length side keeps a huge offset from overflowing a sum. With length_ 10
    // and count 4, offset 6 is the last one accepted.
    if (offset < 0 || count < 0 || offset > length_ - count) return kZelErr_ReadFailed;
    extra_.SkipTo(start_ + offset);
    return extra_.Read(buffer, count);
}

ZelResult BlockData::ReadLeading(void* buffer, std::int32_t capacity, std::int32_t* count) noexcept {
    *count = static_cast<std::int32_t>(std::min<std::int64_t>(capacity, length_));
    return Read(0, buffer, *count);
}

ZelResult WalkRecordBlocks(SupplementaryData& extra, std::int16_t version, RecordBlockVisitor& visitor) noexcept {
    // Every block moves the walk on by at least its head, so it ends within the data.
    while (extra.Remaining() >= kSignatureAndKeyBytes + 4) {
        std::uint8_t head[kSignatureAndKeyBytes];
        ZelResult result = extra.Read(head, sizeof head);
        if (result != kZelOk) return result;
        const std::uint32_t signature = BigEndian32At(head);
        const bool large = signature == kLargeBlockSignature && version == 2;
        if (signature != kBlockSignature && !large) return kZelOk;

        std::uint64_t length = 0;
        std::uint32_t word = 0;
        if (large) {
            // The loop's check covered a 4-byte length only; after signature and key, a large
            // block needs 8 bytes more.
            if (extra.Remaining() < 8) return kZelOk;
            result = extra.ReadBigEndian32(&word);
            length = std::uint64_t{word} << 32;
        }
        if (result == kZelOk) result = extra.ReadBigEndian32(&word);
        if (result != kZelOk) return result;
        length |= word;
        if (length > static_cast<std::uint64_t>(extra.Remaining())) return kZelOk;

        const std::int64_t start = extra.Offset();
        const auto size = static_cast<std::int64_t>(length);
        BlockData data(extra, start, size);
        result = visitor.Visit(BigEndian32At(head + 4), data);
        if (result != kZelOk) return result;
        extra.SkipTo(start + size);
    }
    return kZelOk;
}

}  // namespace imbrel
