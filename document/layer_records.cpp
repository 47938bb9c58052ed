// The layer-and-mask section and its layer records.
#include "document/layer_records.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "compose/adjustment_source.h"
#include "document/big_endian.h"
#include "document/current_stream.h"
#include "document/format_version.h"
#include "document/mask_data.h"
#include "document/record_block_keys.h"
#include "document/supplementary_data.h"
#include "document/tagged_blocks.h"

namespace imbrel {

namespace {

constexpr std::int64_t kRecordFixedBytes = 34;         // every byte of a record but its channel entries and extra data
constexpr std::int64_t kChannelIdBytes = 2;
constexpr std::uint32_t kShortestMaskData = 20;

// The bytes of an array of `count` records, when they fit one allocation.
bool LayerArrayBytes(std::int32_t count, std::uint32_t* bytes) noexcept {
    const std::uint64_t product = static_cast<std::uint64_t>(count) * sizeof(LayerRecord);
    if (count < 0 || product > std::numeric_limits<std::uint32_t>::max()) return false;
    *bytes = static_cast<std::uint32_t>(product);
    return true;
}

// Each entry: the id, then the data length in `lengthBytes` bytes.
ZelResult ReadChannelEntries(LayerRecord& record, std::int32_t lengthBytes) noexcept {
    std::int64_t total = 0;
    bool tooLong = false;  // a length no stream position can reach; it is not added, so nothing wraps
    std::int32_t colorChannels = 0;
    int stored = 0;
    for (int i = 0; i < record.channelCount; ++i) {
        std::uint16_t id = 0;
        std::uint64_t length = 0;
        ZelResult result = ReadBigEndian16(&id);
        if (result == kZelOk) result = ReadBigEndianLength(lengthBytes, &length);
        if (result != kZelOk) return result;
        const auto signedId = static_cast<std::int16_t>(id);
        // Ids below the user mask's (a second mask, say) are neither colour nor alpha.
        if (signedId == kUserMaskChannelId) {
            record.hasUserMask = 1;
        } else if (signedId > kUserMaskChannelId) {
            ++colorChannels;
        }
        if (length > static_cast<std::uint64_t>(kStreamReach)) {
            tooLong = true;
        } else {
            total += static_cast<std::int64_t>(length);
        }
        if (stored < kMaxStoredChannels) {
            record.channelIds[stored] = signedId;
            record.channelLengths[stored] = static_cast<std::int32_t>(length);
            ++stored;
        }
    }
    // A layer's channel data must be addressable; the total also bounds every stored length.
    if (tooLong || total > kStreamReach) return kZelErr_ReadFailed;
    if (colorChannels > std::numeric_limits<std::int16_t>::max()) return kZelErr_NotThisFormat;
    record.channelDataTotal = static_cast<std::int32_t>(total);
    record.colorChannelCount = static_cast<std::int16_t>(colorChannels);
    return kZelOk;
}

// Blend signature, blend mode key, opacity, clipping, flags and filler.
ZelResult ReadBlendFields(LayerRecord& record) noexcept {
    std::uint32_t signature = 0;
    if (ReadBigEndian32(&signature) != kZelOk || signature != kBlockSignature) return kZelErr_NotThisFormat;
    ZelResult result = ReadBigEndian32(&record.blendModeKey);
    if (result != kZelOk) return result;
    std::uint8_t bytes[4];
    result = ReadStreamBytes(bytes, sizeof bytes);
    if (result != kZelOk) return result;
    record.opacity = bytes[0];
    record.clipping = bytes[1] != 0 ? 1 : 0;
    record.clippingByte = bytes[1];
    record.transparencyProtected = bytes[2] & 1;
    record.visible = (bytes[2] & 2) == 0 ? 1 : 0;
    record.shown = record.visible;
    return kZelOk;
}

ZelResult ReadMaskData(LayerRecord& record, SupplementaryData& extra) noexcept {
    if (extra.Remaining() <= 4) return kZelOk;
    std::uint32_t length = 0;
    ZelResult result = extra.ReadBigEndian32(&length);
    if (result != kZelOk) return result;
    const std::int64_t end = extra.Offset() + length;
    const auto count = static_cast<std::int32_t>(
        std::min<std::int64_t>({length, extra.Remaining(), kMaskDataBytesRead}));
    if (length >= kShortestMaskData && count >= kFirstMaskBytes) {
        std::uint8_t bytes[kMaskDataBytesRead];
        result = extra.Read(bytes, count);
        if (result != kZelOk) return result;
        ReadMaskFields(record, bytes, count, length);
    }
    extra.SkipTo(end);
    return kZelOk;
}

// Whole 4-byte entries inside the data are stored up to the 66th; the name follows all B bytes.
ZelResult ReadBlendingRanges(LayerRecord& record, SupplementaryData& extra) noexcept {
    if (extra.Remaining() < 4) return kZelOk;
    std::uint32_t length = 0;
    const ZelResult result = extra.ReadBigEndian32(&length);
    if (result != kZelOk) return result;
    const std::int64_t end = extra.Offset() + length;
    const std::int64_t inside = std::min<std::int64_t>(length, extra.Remaining());
    const auto entries = static_cast<std::int32_t>(std::min<std::int64_t>(inside / 4, kMaxBlendRanges));
    if (entries > 0) {
        const ZelResult read = extra.Read(record.blendRanges, 4 * entries);
        if (read != kZelOk) return read;
    }
    record.blendRangeCount = static_cast<std::uint8_t>(entries);
    extra.SkipTo(end);
    return kZelOk;
}

// The name field: the length byte and the name, padded with zeros to a multiple of 4 bytes. The
// record's tagged blocks follow it.
ZelResult ReadName(LayerRecord& record, SupplementaryData& extra) noexcept {
    if (extra.Remaining() <= 0) return kZelOk;
    const std::int64_t field = extra.Offset();
    std::uint8_t length = 0;
    ZelResult result = extra.Read(&length, 1);
    if (result == kZelOk && length > 0 && length <= extra.Remaining()) {
        result = extra.Read(record.name, length);
        record.name[length] = '\0';
    }
    extra.SkipTo(field + ((1 + std::int64_t{length} + 3) & ~std::int64_t{3}));
    return result;
}

}  // namespace

ZelResult ReadLayerRecord(LayerRecord& record, std::int64_t& position, const DocumentState& document) noexcept {
    const std::int16_t version = document.version;
    const std::int32_t lengthBytes = SectionLengthBytes(version);
    record = LayerRecord{};
    // What a record without the blocks that say otherwise has.
    record.fill = 255;
    record.clipsAsGroup = 1;
    Rectangle bounds{};
    ZelResult result = ReadRectangle(&bounds);
    if (result != kZelOk) return result;
    record.top = bounds.top;
    record.left = bounds.left;
    record.bottom = bounds.bottom;
    record.right = bounds.right;
    result = ReadBigEndian16(&record.channelCount);
    if (result == kZelOk) result = ReadChannelEntries(record, lengthBytes);
    if (result == kZelOk) result = ReadBlendFields(record);
    if (result != kZelOk) return result;

    std::uint32_t extraLength = 0;
    result = ReadBigEndian32(&extraLength);
    if (result != kZelOk) return result;
    const std::int64_t extraStart =
        position + kRecordFixedBytes + (kChannelIdBytes + lengthBytes) * std::int64_t{record.channelCount};
    std::int32_t end = 0;
    if (!PositionAfter(extraStart, extraLength, &end)) return kZelErr_ReadFailed;

    SupplementaryData extra(extraStart, extraLength);
    result = ReadMaskData(record, extra);
    if (result == kZelOk) result = ReadBlendingRanges(record, extra);
    if (result == kZelOk) result = ReadName(record, extra);
    if (result == kZelOk) result = ReadRecordBlocks(record, extra, version);
    if (result == kZelOk) result = extra.Finish();
    if (result == kZelOk && record.adjustmentKey != 0) {
        result = ReadAdjustmentKind(document, record);
        if (result == kZelOk) result = SetStreamPosition(end);
    }
    if (result != kZelOk) return result;
    position = end;
    return kZelOk;
}

namespace {

// The layer count at `position`, where the stream stands, and the records after it. On success
// layerChannelDataStart is the end of the last record, where the stream then stands; a failure
// leaves no layers.
ZelResult ReadLayerInfo(DocumentState& document, std::int64_t position) noexcept {
    std::uint16_t countBits = 0;
    if (ReadBigEndian16(&countBits) != kZelOk) return kZelErr_ReadFailed;
    const auto signedCount = static_cast<std::int16_t>(countBits);
    // -32768 has no positive counterpart in a 16-bit count.
    if (signedCount == std::numeric_limits<std::int16_t>::min()) return kZelErr_ReadFailed;
    const auto count = static_cast<std::int16_t>(std::abs(signedCount));

    if (count > 0) {
        std::uint32_t bytes = 0;
        if (document.allocator == nullptr || !LayerArrayBytes(count, &bytes)) return kZelErr_NoMemory;
        document.layers = static_cast<LayerRecord*>(document.allocator->Allocate(bytes));
        if (document.layers == nullptr) return kZelErr_NoMemory;
        document.layerCount = count;
        document.negativeLayerCount = signedCount < 0 ? 1 : 0;
    }
    position += 2;
    for (std::int16_t i = 0; i < count; ++i) {
        const ZelResult result = ReadLayerRecord(document.layers[i], position, document);
        if (result != kZelOk) {
            document.GiveBackLayers();
            return result == kZelErr_NoMemory ? result : kZelErr_ReadFailed;
        }
    }
    std::int32_t channelDataStart = 0;
    if (!PositionAfter(position, 0, &channelDataStart)) {
        document.GiveBackLayers();
        return kZelErr_ReadFailed;
    }
    document.layerChannelDataStart = channelDataStart;
    return kZelOk;
}

// The layers of a layer info that holds none: those of the document's layer block, when there is
// one. Without it the stream is left at the section's end.
ZelResult ReadLayerBlock(DocumentState& document, std::int64_t layerInfoEnd, std::int32_t sectionEnd) noexcept {
    TaggedBlock block{};
    ZelResult result =
        FindTaggedBlock(layerInfoEnd, sectionEnd, LayerBlockKey(document.bitDepth), document.version, &block);
    if (result != kZelOk) return result;
    // A block too short for its layer count holds no layers.
    if (!block.found || block.length < 2) return SetStreamPosition(sectionEnd);
    result = SetStreamPosition(block.data);
    return result != kZelOk ? result : ReadLayerInfo(document, block.data);
}

}  // namespace

ZelResult ReadLayerSection(DocumentState& document) noexcept {
    document.GiveBackLayers();
    // The section's length and the layer info's: 4 bytes each, 8 in a large document.
    const std::int32_t lengthBytes = SectionLengthBytes(document.version);
    std::uint64_t length = 0;
    if (ReadBigEndianLength(lengthBytes, &length) != kZelOk) return kZelErr_ReadFailed;
    std::int32_t start = 0;
    std::int32_t end = 0;
    const ZelResult located = LocateSection(length, &start, &end);
    if (located != kZelOk) return located;
    document.layerSectionStart = start;
    document.layerSectionLength = static_cast<std::int32_t>(length);
    if (length <= static_cast<std::uint64_t>(lengthBytes)) return MoveStream(start, end);

    std::uint64_t infoLength = 0;
    if (ReadBigEndianLength(lengthBytes, &infoLength) != kZelOk) return kZelErr_ReadFailed;
    const std::int64_t infoStart = std::int64_t{start} + lengthBytes;
    const bool mayHaveLayerBlock = LayerBlockKey(document.bitDepth) != 0;
    if (infoLength <= 2) {
        if (!mayHaveLayerBlock) return MoveStream(infoStart, end);
    } else {
        const ZelResult result = ReadLayerInfo(document, infoStart);
        if (result != kZelOk || document.layerCount > 0 || !mayHaveLayerBlock) return result;
    }
    // An info length beyond the section leaves no room for blocks, whatever its size.
    return ReadLayerBlock(document, infoStart + static_cast<std::int64_t>(std::min(infoLength, length)), end);
}

}  // namespace imbrel
