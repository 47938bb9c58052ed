// The whole-image decoding: the selected image's channels, one after the other, into one block.
#include "pixels/image_decoding.h"

#include <algorithm>
#include <optional>

#include "compose/compositor.h"
#include "document/current_stream.h"
#include "document/format_version.h"
#include "document/locked_block.h"
#include "pixels/band_decoding.h"
#include "pixels/channel_decoding.h"
#include "rows/channel_heads.h"
#include "rows/decode_limits.h"
#include "pixels/delivered_layout.h"
#include "pixels/image_source.h"
#include "pixels/lab_conversion.h"
#include "pixels/layer_channel_targets.h"
#include "pixels/mask_compositing.h"
#include "pixels/row_clearing.h"
#include "pixels/unmatted_composite.h"
#include "pixels/unmatting.h"
#include "rows/scanline.h"

namespace imbrel {
namespace {

// Tells whether one row at this depth and width stays within the largest buffer size. It is asked
// for the image's own width and also for each enabled mask's width, because a mask may be wider
// than its layer.
bool RowBytesFit(std::int32_t bitDepth, std::int32_t width) noexcept {
    return RowBufferBytes(bitDepth, width) <= kLargestSize;
}

// Fills the document's decode size, which the later steps read, and describes one table that
// covers every channel. With 2-byte counts, 1000 rows and 3 channels that table takes 6000 bytes.
ZelResult SelectComposite(DocumentState& document, ImageSource* source) noexcept {
    document.decodeColumns = document.columnCount;
    document.decodeRows = document.rowCount;
    // A negative channel count becomes 0, which gives an empty table and no channels to decode.
    document.decodeChannels = std::max<std::int32_t>(document.channelCount, 0);
    if (document.decodeColumns < 0 || document.decodeRows < 0) return kZelErr_NoMemory;
    source->layer = nullptr;
    source->channels = document.decodeChannels;
    // Held in 64 bits so that the product with the row count cannot overflow before CheckedProduct
    // tests the total.
    const std::int64_t countBytes = RowCountBytes(document.version);
    if (!CheckedProduct(countBytes * document.decodeRows, source->channels, &source->tableBytes)) {
        return kZelErr_NoMemory;
    }
    // Read as unsigned, so a length with its top bit set moves the start forward by a large
    // amount, which the position check can refuse, and never backwards.
    const auto sectionLength = static_cast<std::uint32_t>(document.layerSectionLength);
    if (!CheckedPosition(document.layerSectionStart, sectionLength, &source->dataStart)) return kZelErr_ReadFailed;
    return 0;
}

// The counterpart for a layer, whose channels each bring their own table. DecodeImage sends -1 to
// the composite, so any other negative index ends here as an invalid argument.
ZelResult SelectLayer(DocumentState& document, ImageSource* source) noexcept {
    const std::int32_t k = document.selectedLayer;
    if (document.layers == nullptr || k < 0 || k >= document.layerCount) return kZelErr_InvalidArgument;
    const LayerRecord& layer = document.layers[k];
    if (!LayerExtent(layer.left, layer.right, &document.decodeColumns) ||
        !LayerExtent(layer.top, layer.bottom, &document.decodeRows)) {
        return kZelErr_NoMemory;
    }
    // The document keeps the layer's full channel count, while the source is capped at the number
    // of entries decoded from the record's id and length arrays.
    document.decodeChannels = layer.channelCount;
    source->layer = &layer;
    source->channels = std::min<std::int32_t>(layer.channelCount, kMaxStoredChannels);
    const std::int32_t countBytes = RowCountBytes(document.version);
    if (!CheckedProduct(countBytes, document.decodeRows, &source->tableBytes)) return kZelErr_NoMemory;
    // A mask has its own rectangle, so its table can be larger than the layer's. With 2-byte
    // counts, a layer of 100 rows needs 200 bytes and a mask of 300 rows needs 600, so 600 is kept
    // for all channels.
    for (std::int32_t i = 0; i < source->channels; ++i) {
        if (!IsEnabledMask(layer, layer.channelIds[i])) continue;
        MaskArea mask{};
        std::int32_t maskTable = 0;
        if (!LocateMask(layer, &mask) || !CheckedProduct(countBytes, mask.height, &maskTable) ||
            !RowBytesFit(document.bitDepth, mask.width)) {
            return kZelErr_NoMemory;
        }
        source->tableBytes = std::max(source->tableBytes, maskTable);
    }
    // The layers' data lie one after the other: if the two layers before this one total 500 and
    // 700 bytes, it starts 1200 bytes in. The sum is 64-bit and is checked once, at the end.
    std::int64_t start = document.layerChannelDataStart;
    for (std::int32_t j = 0; j < k; ++j) start += static_cast<std::uint32_t>(document.layers[j].channelDataTotal);
    if (!CheckedPosition(start, 0, &source->dataStart)) return kZelErr_ReadFailed;
    return 0;
}

// The stored bytes of the composite's first `channels` channels, which its table or raw rows say.
std::int64_t ChannelsBytes(const DocumentState& document, const RowSource& rows, std::int32_t channels) noexcept {
    const std::int64_t storedRows = std::int64_t{document.decodeRows} * channels;
    // Without a table every row has the same stored size, so a multiplication is enough. With one,
    // the sizes differ and the counts are added up: two rows of 7 and 9 bytes give 16.
    if (rows.table == nullptr) return storedRows * StoredRowBytes(document.bitDepth, document.decodeColumns);
    const std::int32_t countBytes = RowCountBytes(document.version);
    std::int64_t bytes = 0;
    for (std::int64_t r = 0; r < storedRows; ++r) {
        bytes += StoredRowCount(rows.table, countBytes, static_cast<std::int32_t>(r));
    }
    return bytes;
}

// The composite image from channel `first` on: one compression word and one table for all channels, rows
// channel after channel; colours matted with white are read row by row beside their transparency.
ZelResult DecodeComposite(DocumentState& document, const PixelFrame& frame, const DeliveredLayout& layout,
                          const ImageSource& source, std::int32_t first) noexcept {
    const std::int32_t used = CompositeChannelsRead(layout, source.channels);
    // Leaves before the stream is touched when no channel from `first` on has a place in the
    // pixel.
    if (used <= first) return 0;
    const std::int32_t countBytes = RowCountBytes(document.version);
    TableBlock tables(document.memoryBlocks);
    RowSource rows{};
    // The row total cannot overflow, as SelectComposite has already checked the same product times
    // the bytes of a count. The composite has no stored length per channel, hence the empty
    // optional.
    ZelResult result =
        ReadChannelHead(document, tables, source.tableBytes, document.decodeRows * source.channels, std::nullopt, &rows);
    // The start of the table is kept apart because rows.table is moved to each channel's part in
    // the loop below.
    const std::uint8_t* const table = rows.table;
    std::int32_t i = first;
    const std::int32_t unmatted = first == 0 ? UnmattedColors(document, layout) : 0;
    if (result == 0 && unmatted > 0) {
        result = DecodeUnmattedChannels(document, frame, layout, rows, unmatted);
        // The colours and the transparency channel after them are done: with 3 colours the loop
        // goes on at channel 4.
        i = unmatted + 1;
    }
    // Passes over the channels that are already composed. The position is taken after the head has
    // been read, because ChannelsBytes counts row data only, without the compression word and
    // table.
    if (result == 0 && first > 0) {
        std::int32_t position = 0;
        result = GetStreamPosition(&position);
        std::int32_t channelStart = 0;
        if (result == 0 && !CheckedPosition(position, ChannelsBytes(document, rows, first), &channelStart)) {
            result = kZelErr_ReadFailed;
        }
        if (result == 0) result = SetStreamPosition(channelStart);
    }
    for (; result == 0 && i < used; ++i) {
        // Each channel owns decodeRows consecutive counts: with 2-byte counts and 100 rows,
        // channel 2 begins at byte 400. Raw rows have no table and the pointer stays null. The
        // loop never seeks, so the channels have to be read in stored order.
        if (table != nullptr) rows.table = table + static_cast<std::size_t>(countBytes) * document.decodeRows * i;
        result = DecodeChannel(document, frame, ColorChannelTarget(layout, i), rows);
    }
    return result;
}

// A layer: each channel starts where the stored lengths of the channels before it say, with its own
// compression word and table. Channels placed nowhere are passed over unread.
ZelResult DecodeLayer(DocumentState& document, const PixelFrame& frame, const DeliveredLayout& layout,
                      const ImageSource& source) noexcept {
    const LayerRecord& layer = *source.layer;
    TableBlock tables(document.memoryBlocks);
    std::int64_t next = source.dataStart;
    for (std::int32_t i = 0; i < source.channels; ++i) {
        const std::int64_t start = next;
        // Advanced before the skip test, so that channels placed nowhere still count. From 1000,
        // lengths of 50 and 30 put the third channel at 1080.
        next += static_cast<std::uint32_t>(layer.channelLengths[i]);
        const std::int32_t id = layer.channelIds[i];
        const SampleTarget target = LayerChannelTarget(document, layout, layer, id);
        if (target.placement == Placement::Skip) continue;

        std::int32_t position = 0;
        if (!CheckedPosition(start, 0, &position)) return kZelErr_ReadFailed;
        ZelResult result = SetStreamPosition(position);
        if (result != 0) return result;
        const bool mask = id == kUserMaskChannelId;
        // A mask's rows follow its own rectangle, so its head is read with the mask's height
        // instead of the layer's.
        MaskArea area{};
        if (mask && !LocateMask(layer, &area)) return kZelErr_NoMemory;
        RowSource rows{};
        result = ReadChannelHead(document, tables, source.tableBytes, mask ? area.height : document.decodeRows,
                                 static_cast<std::uint32_t>(layer.channelLengths[i]), &rows);
        if (result == 0) {
            result = mask ? DecodeMaskChannel(document, frame, target, rows, layer)
                          : DecodeChannel(document, frame, target, rows);
        }
        if (result != 0) return result;
    }
    return 0;
}

// The staged 16-bit Lab values of every pixel, beside the image block.
ZelResult ObtainLabStaging(const DocumentState& document, const DeliveredLayout& layout, HeldBlock* staging) noexcept {
    std::int32_t rowBytes = 0;
    std::int32_t bytes = 0;
    if (!CheckedProduct(layout.columns, kStagedLabBytes, &rowBytes) || !CheckedProduct(layout.rows, rowBytes, &bytes)) {
        return kZelErr_NoMemory;
    }
    return staging->Obtain(document.memoryBlocks, bytes);
}

// Every image starts with no alpha channel seen.
void ResetMaskBytes(DocumentState& document) noexcept {
    // Also called again before a restart, so that channels seen in an abandoned attempt do not
    // influence how alpha is combined in the next.
    document.maskMultiply = 0;
    document.maskPolarity = 0;
    document.maskSeen = 0;
}

}  // namespace

ZelResult DecodeImage(DocumentState& document, const PixelDescription& converted, ZelBlock* imageBlock) noexcept {
    *imageBlock = 0;
    ImageSource source{};
    // The selection comes first because it sets the decode size that the description is compared
    // with below.
    ZelResult result = document.selectedLayer == -1 ? SelectComposite(document, &source) : SelectLayer(document, &source);
    if (result != 0) return result;
    DeliveredLayout layout{};
    result = DescribeDelivery(document, converted, &layout);
    if (result != 0) return result;
    // Decoding is bounded by the document's size and the block is sized by the description, so the
    // two must agree before anything is written.
    if (layout.rows != document.decodeRows || layout.columns != document.decodeColumns) return kZelErr_InvalidArgument;
    std::int32_t blockBytes = 0;
    if (!CheckedProduct(layout.rows, layout.rowBytes, &blockBytes) ||
        !RowBytesFit(document.bitDepth, document.decodeColumns)) {
        return kZelErr_NoMemory;
    }
    ResetMaskBytes(document);
    // An empty image succeeds with *imageBlock still 0, so callers must accept success without a
    // block.
    if (blockBytes == 0) return 0;  // nothing to deliver, nothing to read
    if (document.memoryBlocks == nullptr) return kZelErr_NoMemory;

    result = SetStreamPosition(source.dataStart);
    if (result != 0) return result;
    HeldBlock labSamples;
    if (layout.labSampleBytes == 2) {
        result = ObtainLabStaging(document, layout, &labSamples);
        if (result != 0) return result;
    }
    // From here on a failure leaves the block in *imageBlock for the caller to release; the exits
    // below only unlock it.
    IZelMemoryBlocks* const blocks = document.memoryBlocks;
    *imageBlock = blocks->AllocateBlock(blockBytes);
    if (*imageBlock == 0) return kZelErr_NoMemory;
    auto* const pixels = static_cast<std::uint8_t*>(blocks->LockBlock(*imageBlock));
    if (pixels == nullptr) return kZelErr_NoMemory;

    // The frame points to this object and to the Lab staging, so both must live until decoding
    // ends.
    RowClearing clearing(layout, pixels, labSamples.Bytes());
    PixelFrame frame{pixels,      layout.rows, layout.columns, layout.rowBytes, layout.step, layout.sampleBytes,
                     document.bitDepth == 16 ? 2 : 1, document.colorTable, &clearing};
    frame.labSamples = labSamples.Bytes();
    if (source.layer == nullptr && document.composeLayers != 0) {
        // The compositor clears and writes every row; the stored composite's further channels follow.
        result = ComposeLayers(document, layout, frame);
        // Rows are already written by the compositor, and clearing them again while the further
        // channels are decoded would erase the composed colours.
        frame.clearing = nullptr;
        // The channel head is read from the current position, so the stream goes back to the start
        // of the stored composite after composing.
        if (result == 0) result = SetStreamPosition(source.dataStart);
        if (result == 0) result = DecodeComposite(document, frame, layout, source, ComposedChannels(document));
        blocks->UnlockBlock(*imageBlock);
        return result;
    }
    const BandDecoding bands = DecodeInBands(document, layout, frame, source);
    if (bands == BandDecoding::Decoded) {
        blocks->UnlockBlock(*imageBlock);
        return 0;
    }
    if (bands == BandDecoding::Abandoned) {
        // From the start on the calling thread: whatever the bands wrote is cleared or overwritten.
        ResetMaskBytes(document);
        result = SetStreamPosition(source.dataStart);
    }
    if (result == 0) {
        result = source.layer != nullptr ? DecodeLayer(document, frame, layout, source)
                                         : DecodeComposite(document, frame, layout, source, 0);
    }
    // Runs after a failure as well, and before the Lab conversion, which goes through every row
    // and needs defined values in those that no channel reached.
    clearing.Finish();
    // Converts in place once all three Lab channels are there, since each sRGB sample depends on
    // all of them. After a failure the conversion is left out.
    if (result == 0 && layout.labSampleBytes != 0) ConvertLabRows(frame);
    blocks->UnlockBlock(*imageBlock);
    return result;
}

}  // namespace imbrel
