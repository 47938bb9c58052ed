// The keys of a layer record's tagged blocks that the record holds, each read by its own function.
#include "document/record_block_keys.h"

#include <algorithm>

#include "document/big_endian.h"
#include "document/record_blocks.h"
#include "document/unicode_name.h"

namespace imbrel {
namespace {

constexpr std::uint8_t kLastSectionKind = 3;
constexpr std::int32_t kSectionBytes = 12;  // kind, then the divider's signature and blend key
constexpr std::int32_t kNameUnitsPerRead = 128;

// The record being filled, and whether its section came from the key that wins over the other.
struct BlockTarget {
    LayerRecord& record;
    bool sectionFromPrimaryKey = false;
};

// The primary key wins over the other wherever each stands; otherwise the last block stands.
ZelResult ReadSection(BlockData& data, BlockTarget& target, bool primary) noexcept {
    if (!primary && target.sectionFromPrimaryKey) return kZelOk;
    std::uint8_t bytes[kSectionBytes];
    std::int32_t count = 0;
    const ZelResult result = data.ReadLeading(bytes, sizeof bytes, &count);
    if (result != kZelOk || count < 4) return result;
    const std::uint32_t kind = BigEndian32At(bytes);
    // Kinds nobody has defined draw as ordinary layers.
    target.record.sectionKind = kind <= kLastSectionKind ? static_cast<std::uint8_t>(kind) : 0;
    const bool hasBlendKey = count == kSectionBytes && BigEndian32At(bytes + 4) == kBlockSignature;
    target.record.sectionBlendKey = hasBlendKey ? BigEndian32At(bytes + 8) : 0;
    target.sectionFromPrimaryKey = primary;
    return kZelOk;
}

ZelResult ReadGroupSection(BlockData& data, BlockTarget& target) noexcept { return ReadSection(data, target, true); }
ZelResult ReadLegacySection(BlockData& data, BlockTarget& target) noexcept { return ReadSection(data, target, false); }

// The block's first byte, when it has one.
ZelResult ReadFirstByte(BlockData& data, std::uint8_t* value) noexcept {
    std::int32_t count = 0;
    return data.ReadLeading(value, 1, &count);
}

ZelResult ReadFill(BlockData& data, BlockTarget& target) noexcept {
    return ReadFirstByte(data, &target.record.fill);
}

// A setting of one byte, on when it is not zero.
ZelResult ReadSwitch(BlockData& data, std::uint8_t* on) noexcept {
    std::uint8_t value = *on;
    const ZelResult result = ReadFirstByte(data, &value);
    *on = value != 0 ? 1 : 0;
    return result;
}

ZelResult ReadClipsAsGroup(BlockData& data, BlockTarget& target) noexcept {
    return ReadSwitch(data, &target.record.clipsAsGroup);
}

ZelResult ReadKnockout(BlockData& data, BlockTarget& target) noexcept {
    return ReadSwitch(data, &target.record.knockout);
}

// A count of UTF-16 code units, then the units; the units that lie inside the block are read,
// and only as many as the name has room for.
ZelResult ReadUnicodeName(BlockData& data, BlockTarget& target) noexcept {
    if (data.Length() < 4) return kZelOk;
    std::uint8_t countBytes[4];
    ZelResult result = data.Read(0, countBytes, sizeof countBytes);
    if (result != kZelOk) return result;
    const std::int64_t inside = (data.Length() - 4) / 2;
    const std::int64_t announced = BigEndian32At(countBytes);
    const std::int64_t units = std::min(announced, inside);

    LayerRecord& record = target.record;
    Utf8NameBuilder name(record.unicodeName, kMaxUnicodeNameBytes);
    bool wanted = true;
    for (std::int64_t done = 0; wanted && done < units;) {
        std::uint8_t bytes[2 * kNameUnitsPerRead];
        const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(units - done, kNameUnitsPerRead));
        result = data.Read(4 + 2 * done, bytes, 2 * chunk);
        if (result != kZelOk) return result;
        for (std::int32_t i = 0; wanted && i < chunk; ++i) wanted = name.Add(BigEndian16At(bytes + 2 * i));
        done += chunk;
    }
    name.Finish();
    record.hasUnicodeName = 1;
    return kZelOk;
}

struct KeyReader {
    std::uint32_t key;
    ZelResult (*read)(BlockData& data, BlockTarget& target) noexcept;
};

constexpr KeyReader kKeyReaders[] = {
    {FourCharacterKey("Lgrp"), ReadGroupSection},
    {FourCharacterKey("Lgrn"), ReadLegacySection},
    {FourCharacterKey("Lfil"), ReadFill},
    {FourCharacterKey("Lclb"), ReadClipsAsGroup},
    {FourCharacterKey("Lkno"), ReadKnockout},
    {FourCharacterKey("Lnam"), ReadUnicodeName},
};

class RecordKeys final : public RecordBlockVisitor {
public:
    explicit RecordKeys(LayerRecord& record) noexcept : target_{record} {}

    ZelResult Visit(std::uint32_t key, BlockData& data) noexcept override {
        for (const KeyReader& reader : kKeyReaders) {
            if (reader.key == key) return reader.read(data, target_);
        }
        return kZelOk;
    }

private:
    BlockTarget target_;
};

}  // namespace

ZelResult ReadRecordBlocks(LayerRecord& record, SupplementaryData& extra, std::int16_t version) noexcept {
    RecordKeys keys(record);
    return WalkRecordBlocks(extra, version, keys);
}

}  // namespace imbrel
