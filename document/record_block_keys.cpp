// The keys of a layer record's tagged blocks that the record holds, each read by its own function.
#include "document/record_block_keys.h"

#include <algorithm>

#include "compose/adjustment_kinds.h"
#include "document/big_endian.h"
#include "document/record_blocks.h"
#include "document/unicode_name.h"

namespace imbrel {
namespace {

constexpr std::uint8_t kLastSectionKind = 3;
constexpr std::int32_t kSectionBytes = 12;  // kind, then the divider's signature and blend key
constexpr std::int32_t kNameUnitsPerRead = 128;

constexpr std::uint32_t kBrightnessDescriptorKey = FourCharacterKey("Abcd");
constexpr std::uint32_t kBrightnessFieldsKey = FourCharacterKey("Abri");

// Where a block's data lies in the stream.
struct PlacedBlock {
    std::int64_t at = 0;
    std::uint32_t length = 0;
};

// The record being filled, whether its section came from the key that wins over the other, and the
// adjustment blocks that decide its kind: the first of the highest precedence, and the first "Abri".
struct BlockTarget {
    explicit BlockTarget(LayerRecord& filled) noexcept : record(filled) {}

    LayerRecord& record;
    bool sectionFromPrimaryKey = false;
    int decidingRank = kAdjustmentKeyCount;
    std::uint32_t decidingKey = 0;
    PlacedBlock deciding;
    bool hasBrightnessFields = false;
    PlacedBlock brightnessFields;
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

// The walk keeps only blocks that fit the stream's reach, so a length fits 32 bits.
PlacedBlock PlaceOf(const BlockData& data) noexcept {
    return {data.StreamPosition(), static_cast<std::uint32_t>(data.Length())};
}

// Every adjustment key's block is noted; its data is read once the walk has found them all.
void NoteAdjustmentBlock(std::uint32_t key, const BlockData& data, BlockTarget& target) noexcept {
    const int rank = AdjustmentKeyRank(key);
    if (rank < target.decidingRank) {
        target.decidingRank = rank;
        target.decidingKey = key;
        target.deciding = PlaceOf(data);
    }
    if (key == kBrightnessFieldsKey && !target.hasBrightnessFields) {
        target.hasBrightnessFields = true;
        target.brightnessFields = PlaceOf(data);
    }
}

// Groups and their end markers are never adjustment layers, whatever blocks they carry.
void KeepAdjustmentBlocks(const BlockTarget& target) noexcept {
    LayerRecord& record = target.record;
    if (target.decidingKey == 0 || record.sectionKind != 0) return;
    record.adjustmentKey = target.decidingKey;
    record.adjustmentAt = target.deciding.at;
    record.adjustmentLength = target.deciding.length;
    if (target.decidingKey == kBrightnessDescriptorKey && target.hasBrightnessFields) {
        record.adjustmentSecondAt = target.brightnessFields.at;
        record.adjustmentSecondLength = target.brightnessFields.length;
    }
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
    explicit RecordKeys(LayerRecord& record) noexcept : target_(record) {}

    ZelResult Visit(std::uint32_t key, BlockData& data) noexcept override {
        for (const KeyReader& reader : kKeyReaders) {
            if (reader.key == key) return reader.read(data, target_);
        }
        if (AdjustmentKeyRank(key) >= 0) NoteAdjustmentBlock(key, data, target_);
        return kZelOk;
    }

    void Finish() noexcept { KeepAdjustmentBlocks(target_); }

private:
    BlockTarget target_;
};

}  // namespace

ZelResult ReadRecordBlocks(LayerRecord& record, SupplementaryData& extra, std::int16_t version) noexcept {
    RecordKeys keys(record);
    const ZelResult result = WalkRecordBlocks(extra, version, keys);
    if (result == kZelOk) keys.Finish();
    return result;
}

}  // namespace imbrel
