// Decoding in bands: every channel's stored rows located up front, each band's bytes read on the
// calling thread, and the bands decoded and placed by the workers, any band on any worker.
#include "pixels/band_decoding.h"

#include <algorithm>
#include <atomic>

#include "document/current_stream.h"
#include "document/format_version.h"
#include "document/locked_block.h"
#include "rows/channel_heads.h"
#include "rows/channel_rows.h"
#include "rows/decode_limits.h"
#include "pixels/lab_conversion.h"
#include "pixels/layer_channel_targets.h"
#include "pixels/mask_compositing.h"
#include "pixels/row_clearing.h"
#include "pixels/unmatting.h"
#include "rows/row_prediction.h"
#include "rows/scanline.h"
#include "workers/worker_pool.h"
#include "rows/zip_band_streams.h"

namespace imbrel {
namespace {

// Below this many bytes of image block, starting the threads costs about what they save (measured
// on 15 processors: no gain at 2 MB, 10 to 15 % at 3 MB, a third at 8 MB, more than half at 16 MB);
// up to kMostWorkers workers, one for each megabyte of block.
constexpr std::int64_t kSmallestBlock = 3 << 20;
constexpr std::int64_t kBlockBytesPerWorker = 1 << 20;
// A band's share of the block: small enough to stay in a core's cache while every channel of the
// band is placed into it.
constexpr std::int64_t kBandBlockBytes = 256 * 1024;
// With zip streams, whose turns pass from band to band, bands are larger: fewer turns to pass.
constexpr std::int64_t kZipBandBlockBytes = 1024 * 1024;
constexpr int kMostChannels = kMaxStoredChannels;

// One channel as the bands read it.
struct BandChannel {
    SampleTarget target;
    bool mask = false;
    bool asStored = false;  // placed as its stored bytes (a bitmap delivered as its bits)
    std::int16_t compression = 0;
    const std::uint8_t* table = nullptr;  // the counts of its stored rows; none for raw rows
    std::int32_t countBytes = 0;          // bytes of one of those counts
    int zip = -1;                         // its stream among the zip streams; -1 for rows read as stored
    bool predicted = false;               // a zip stream of rows delta-coded before compression
    std::int32_t rows = 0;                // its stored rows
    std::int32_t width = 0;               // pixels of its rows
    std::int32_t rawBytes = 0;            // bytes of a raw row
    std::int64_t firstRowAt = 0;          // stream position of its first stored row, or of its zip stream
    std::int64_t zipBytes = 0;            // the length of its zip stream
};

// The bytes stored row `row` of the channel takes.
std::int32_t StoredBytesOf(const BandChannel& channel, std::int32_t row) noexcept {
    return channel.table != nullptr ? static_cast<std::int32_t>(StoredRowCount(channel.table, channel.countBytes, row))
                                    : channel.rawBytes;
}

// A channel's stored rows walked in order: bytes from its first row to the row reached.
class RowCursor {
public:
    void MoveTo(const BandChannel& channel, std::int32_t row) noexcept {
        if (channel.table == nullptr) {
            offset_ = static_cast<std::int64_t>(row) * channel.rawBytes;
        } else {
            for (; row_ < row; ++row_) offset_ += StoredRowCount(channel.table, channel.countBytes, row_);
        }
        row_ = row;
    }
    std::int32_t Row() const noexcept { return row_; }
    std::int64_t Offset() const noexcept { return offset_; }

private:
    std::int32_t row_ = 0;
    std::int64_t offset_ = 0;
};

// The stored rows of one channel that a band takes: the channel's rows readFirst to end (excluded),
// of which those from `first` on are placed (a mask's rows above the layer are read and dropped,
// as the band before has read up to readFirst); `bytes` bytes at stream position `at`, kept at
// `offset` in the band's bytes. A zip channel's piece holds its placed rows inflated.
struct Piece {
    std::int32_t readFirst = 0;
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::int64_t at = 0;
    std::int64_t bytes = 0;
    std::int64_t offset = 0;
};

// Image rows first to end (excluded) and the pieces of every channel they take.
struct Band {
    std::int32_t first = 0;
    std::int32_t end = 0;
    Piece pieces[kMostChannels];
};

class BandDecoder final : public WorkerJobs {
public:
    BandDecoder(DocumentState& document, const DeliveredLayout& layout, const PixelFrame& frame,
                 const ImageSource& source) noexcept
        : document_(document), layout_(layout), frame_(frame), source_(source) {}

    BandDecoding Decode() noexcept;
    void Run(std::int32_t band, int worker) noexcept override;
    void Serve(int request) noexcept override { zips_.ReadPiece(request); }

private:
    bool PlanComposite() noexcept;
    bool PlanLayer() noexcept;
    bool Add(const BandChannel& channel) noexcept;
    // Lays out band `band` in `slot`: its rows and the pieces each channel gives it; the bytes of all.
    std::int64_t Locate(std::int32_t band, RowCursor* cursors, Band* slot) const noexcept;
    bool ChooseBands(int workers) noexcept;
    bool StartZipStreams() noexcept;
    bool ReadBand(const Band& slot, std::uint8_t* bytes) noexcept;
    // A zip channel's rows of the band, inflated in the band's turn on its stream; false when the
    // stream fails.
    bool InflatePiece(const BandChannel& channel, const Piece& piece, std::uint8_t* buffer,
                      std::uint8_t* bytes) noexcept;
    void PlaceChannel(const BandChannel& channel, const Band& band, const Piece& piece, const PixelFrame& frame,
                      std::uint8_t* buffer, std::uint8_t* bytes) const noexcept;
    // The matted colour channels and their transparency, image row by image row; `buffers` holds
    // the worker's two row buffers.
    void PlaceUnmatted(const Band& band, const PixelFrame& frame, std::uint8_t* buffers,
                       std::uint8_t* bytes) const noexcept;
    std::uint8_t* DecodeRow(const BandChannel& channel, std::uint8_t* stored, std::int32_t count,
                            std::uint8_t* buffer) const noexcept;
    // A row buffer per worker, and one more for the transparency's rows when colours are un-matted.
    int BuffersPerWorker() const noexcept { return unmatted_ > 0 ? 2 : 1; }

    DocumentState& document_;
    const DeliveredLayout& layout_;
    const PixelFrame& frame_;
    const ImageSource& source_;
    BandChannel channels_[kMostChannels];
    int channelCount_ = 0;
    int zipCount_ = 0;
    std::int32_t unmatted_ = 0;  // composite colour channels un-matted against the channel after them
    ZipBandStreams zips_;
    WorkerPool* pool_ = nullptr;
    std::atomic<bool> failed_{false};
    MaskOverlap overlap_{};
    HeldBlock tables_;
    HeldBlock staging_;
    HeldBlock buffers_;
    std::int32_t bandRows_ = 0;
    std::int32_t bands_ = 0;
    int slots_ = 0;
    std::int64_t slotBytes_ = 0;
    std::int64_t bufferBytes_ = 0;
    std::int64_t tableBytes_ = 0;
    std::int64_t zipPieceBytes_ = 0;
    Band slotBands_[WorkerPool::kMostSlots];
    RowCursor readCursors_[kMostChannels];
};

bool BandDecoder::Add(const BandChannel& channel) noexcept {
    if (channelCount_ == kMostChannels) return false;
    channels_[channelCount_++] = channel;
    return true;
}

// The composite: one compression word and one table for every channel, each channel's rows after
// those of the channel before it.
bool BandDecoder::PlanComposite() noexcept {
    const std::int32_t used = CompositeChannelsRead(layout_, source_.channels);
    if (used == 0 || used > kMostChannels) return false;
    if (SetStreamPosition(source_.dataStart) != 0) return false;
    RowSource rows{};
    bool hasTable = false;
    if (ReadCompressionWord(document_, std::nullopt, &rows, &hasTable) != 0) return false;
    const std::int32_t imageRows = document_.decodeRows;
    const std::int32_t tableBytes = hasTable ? source_.tableBytes : 0;
    tableBytes_ = tableBytes;
    if (hasTable && (tables_.Obtain(document_.memoryBlocks, tableBytes) != 0 ||
                     ReadStreamBytes(tables_.Bytes(), tableBytes) != 0)) {
        return false;
    }
    BandChannel channel{};
    channel.compression = document_.compression;
    channel.countBytes = RowCountBytes(document_.version);
    channel.rows = imageRows;
    channel.width = document_.decodeColumns;
    channel.rawBytes = static_cast<std::int32_t>(StoredRowBytes(document_.bitDepth, channel.width));
    channel.firstRowAt = std::int64_t{source_.dataStart} + 2 + tableBytes;
    // Un-matted channels all have their place in the pixel: they are channels_[0] to channels_[unmatted_].
    unmatted_ = UnmattedColors(document_, layout_);
    for (std::int32_t i = 0; i < used; ++i) {
        channel.table = hasTable ? tables_.Bytes() + static_cast<std::size_t>(channel.countBytes) * imageRows * i : nullptr;
        channel.target = ColorChannelTarget(layout_, i);
        channel.asStored = channel.target.placement == Placement::CopyBits;
        if (channel.target.placement != Placement::Skip && !Add(channel)) return false;
        RowCursor all;
        all.MoveTo(channel, imageRows);
        channel.firstRowAt += all.Offset();
    }
    return true;
}

// A layer: each channel where the stored lengths before it say, with its own compression word and
// table; channels placed nowhere are not read.
bool BandDecoder::PlanLayer() noexcept {
    const LayerRecord& layer = *source_.layer;
    MaskArea mask{};
    const bool located = LocateMask(layer, &mask);
    if (located) overlap_ = MeasureOverlap(mask, layer, document_.decodeColumns, document_.decodeRows);

    SampleTarget targets[kMostChannels];
    const std::int32_t countBytes = RowCountBytes(document_.version);
    std::int64_t tableCapacity = 0;
    for (std::int32_t i = 0; i < source_.channels; ++i) {
        const std::int32_t id = layer.channelIds[i];
        targets[i] = LayerChannelTarget(document_, layout_, layer, id);
        if (targets[i].placement == Placement::Skip) continue;
        if (id == kUserMaskChannelId && !located) return false;
        tableCapacity += countBytes * std::int64_t{id == kUserMaskChannelId ? mask.height : document_.decodeRows};
    }
    tableBytes_ = std::max<std::int64_t>(tableCapacity, 1);
    if (tableBytes_ > kLargestSize ||
        tables_.Obtain(document_.memoryBlocks, static_cast<std::int32_t>(tableBytes_)) != 0) {
        return false;
    }

    std::int64_t next = source_.dataStart;
    std::int64_t tableOffset = 0;
    for (std::int32_t i = 0; i < source_.channels; ++i) {
        const std::int64_t start = next;
        next += static_cast<std::uint32_t>(layer.channelLengths[i]);
        if (targets[i].placement == Placement::Skip) continue;
        std::int32_t position = 0;
        if (!CheckedPosition(start, 0, &position) || SetStreamPosition(position) != 0) return false;
        BandChannel channel{};
        channel.target = targets[i];
        channel.asStored = channel.target.placement == Placement::CopyBits;
        channel.mask = layer.channelIds[i] == kUserMaskChannelId;
        channel.countBytes = countBytes;
        const std::int32_t rows = channel.mask ? mask.height : document_.decodeRows;
        channel.rows = rows;
        channel.width = channel.mask ? mask.width : document_.decodeColumns;
        channel.rawBytes = static_cast<std::int32_t>(StoredRowBytes(document_.bitDepth, channel.width));
        RowSource storage{};
        bool hasTable = false;
        if (ReadCompressionWord(document_, static_cast<std::uint32_t>(layer.channelLengths[i]), &storage, &hasTable) !=
            0) {
            return false;
        }
        channel.compression = document_.compression;
        channel.firstRowAt = start + 2;
        if (storage.storage != RowStorage::Stored) {
            channel.zip = zipCount_++;
            channel.predicted = storage.storage == RowStorage::ZipPredicted;
            channel.zipBytes = storage.zipBytes;
        }
        if (hasTable) {
            // Within the capacity summed above.
            const std::int64_t tableBytes = std::int64_t{countBytes} * rows;
            std::uint8_t* table = tables_.Bytes() + tableOffset;
            if (ReadStreamBytes(table, static_cast<std::int32_t>(tableBytes)) != 0) return false;
            channel.table = table;
            channel.firstRowAt += tableBytes;
            tableOffset += tableBytes;
        }
        if (!Add(channel)) return false;
    }
    return true;
}

std::int64_t BandDecoder::Locate(std::int32_t band, RowCursor* cursors, Band* slot) const noexcept {
    slot->first = band * bandRows_;
    slot->end = std::min(slot->first + bandRows_, layout_.rows);
    std::int64_t offset = 0;
    for (int c = 0; c < channelCount_; ++c) {
        const BandChannel& channel = channels_[c];
        Piece& piece = slot->pieces[c];
        piece.first = slot->first;
        piece.end = slot->end;
        if (channel.mask) {
            // The mask rows level with the band's rows, where the mask lies.
            const std::int64_t top = overlap_.layerTop;
            const std::int64_t from = std::max(overlap_.firstPlaced, top + slot->first);
            const std::int64_t to = std::max(from, std::min(overlap_.endPlaced, top + slot->end));
            piece.first = static_cast<std::int32_t>(std::min<std::int64_t>(from - overlap_.mask.top, channel.rows));
            piece.end = static_cast<std::int32_t>(std::min<std::int64_t>(to - overlap_.mask.top, channel.rows));
        }
        // A mask's rows above the layer are read by the first band, as when read row after row.
        if (!channel.mask) cursors[c].MoveTo(channel, piece.first);
        piece.readFirst = cursors[c].Row();
        const std::int64_t before = cursors[c].Offset();
        cursors[c].MoveTo(channel, piece.end);
        piece.at = channel.firstRowAt + before;
        piece.bytes = channel.zip >= 0 ? std::int64_t{piece.end - piece.first} * channel.rawBytes
                                       : cursors[c].Offset() - before;
        piece.offset = offset;
        offset += piece.bytes;
    }
    return offset;
}

// Bands of about kBandBlockBytes of the block (kZipBandBlockBytes with zip streams), at least two
// per worker; the tables, the bytes of as many bands as there are slots, a row buffer per worker
// and the zip streams' memory, within a quarter of the block.
bool BandDecoder::ChooseBands(int workers) noexcept {
    const std::int32_t rows = layout_.rows;
    const std::int64_t budget = std::int64_t{rows} * layout_.rowBytes / 4;
    bufferBytes_ = 1;
    for (int c = 0; c < channelCount_; ++c) {
        bufferBytes_ = std::max(bufferBytes_, RowBufferBytes(document_.bitDepth, channels_[c].width));
    }
    const std::int64_t bandBytes = zipCount_ > 0 ? kZipBandBlockBytes : kBandBlockBytes;
    const std::int64_t perBand = std::max<std::int64_t>(bandBytes / std::max(layout_.rowBytes, 1), 1);
    bandRows_ = static_cast<std::int32_t>(std::min<std::int64_t>(perBand, (rows + 2 * workers - 1) / (2 * workers)));
    for (;;) {
        bands_ = (rows + bandRows_ - 1) / bandRows_;
        // Each worker's band, and two more read ahead.
        slots_ = static_cast<int>(std::min<std::int32_t>({workers + 2, bands_, WorkerPool::kMostSlots}));
        RowCursor cursors[kMostChannels];
        Band band{};
        slotBytes_ = 1;
        for (std::int32_t b = 0; b < bands_; ++b) slotBytes_ = std::max(slotBytes_, Locate(b, cursors, &band));
        // The zip streams read in pieces as large as an eighth of the budget allows.
        zipPieceBytes_ = ZipBandStreams::PieceBytesWithin(zipCount_, budget / 8);
        const std::int64_t needed = tableBytes_ + slotBytes_ * slots_ + bufferBytes_ * BuffersPerWorker() * workers +
                                    ZipBandStreams::BytesFor(zipCount_, zipPieceBytes_);
        if (needed <= budget) return bands_ >= 2;
        if (bandRows_ == 1) return false;  // rows that store more than the block holds: left to the calling thread
        bandRows_ /= 2;
    }
}

bool BandDecoder::ReadBand(const Band& slot, std::uint8_t* bytes) noexcept {
    for (int c = 0; c < channelCount_; ++c) {
        const Piece& piece = slot.pieces[c];
        if (channels_[c].zip >= 0 || piece.bytes == 0) continue;  // zip streams are read as they are inflated
        std::int32_t position = 0;
        if (!CheckedPosition(piece.at, 0, &position) || SetStreamPosition(position) != 0 ||
            ReadStreamBytes(bytes + piece.offset, static_cast<std::int32_t>(piece.bytes)) != 0) {
            return false;
        }
    }
    return true;
}

std::uint8_t* BandDecoder::DecodeRow(const BandChannel& channel, std::uint8_t* stored, std::int32_t count,
                                      std::uint8_t* buffer) const noexcept {
    if (channel.predicted) {
        if (channel.asStored) return stored;
        UndoPrediction(document_.bitDepth, stored, buffer, channel.width);
        ExpandRow(document_, buffer, channel.width, channel.target.amounts);
        return buffer;
    }
    // Each stored row belongs to this band alone, so it may be decoded where it lies.
    std::uint8_t* row = stored;
    if (!RowDecodesWhereRead(channel.compression, document_.bitDepth) || count != channel.rawBytes) {
        TakeStoredRow(channel.compression, document_.bitDepth, stored, count, buffer, channel.width);
        row = buffer;
    }
    if (!channel.asStored) ExpandRow(document_, row, channel.width, channel.target.amounts);
    return row;
}

void BandDecoder::PlaceChannel(const BandChannel& channel, const Band& band, const Piece& piece,
                                const PixelFrame& frame, std::uint8_t* buffer, std::uint8_t* bytes) const noexcept {
    std::uint8_t* stored = bytes + piece.offset;
    if (channel.zip < 0) {
        for (std::int32_t row = piece.readFirst; row < piece.first; ++row) stored += StoredBytesOf(channel, row);
    }
    // ChooseBands has seen that each band's rows, and so each count, fit its bytes.
    auto nextRow = [&](std::int32_t storedRow) {
        const std::int32_t count = StoredBytesOf(channel, storedRow);
        const std::uint8_t* row = DecodeRow(channel, stored, count, buffer);
        stored += count;
        return row;
    };
    if (!channel.mask) {
        for (std::int32_t r = band.first; r < band.end; ++r) {
            PlaceChannelRow(frame, channel.target, r - band.first, nextRow(r), frame.columns, 0);
        }
        return;
    }
    const std::int64_t maskRowOfFirst = overlap_.layerTop + band.first - overlap_.mask.top;
    for (std::int32_t r = band.first; r < band.end; ++r) {
        const std::int64_t maskRow = maskRowOfFirst + (r - band.first);
        const bool level = maskRow >= piece.first && maskRow < piece.end;
        PlaceMaskRow(document_, frame, channel.target, *source_.layer, overlap_, r - band.first,
                     level ? nextRow(static_cast<std::int32_t>(maskRow)) : nullptr);
    }
}

void BandDecoder::PlaceUnmatted(const Band& band, const PixelFrame& frame, std::uint8_t* buffers,
                                std::uint8_t* bytes) const noexcept {
    std::uint8_t* stored[kMostUnmattedChannels];  // each channel's next stored row in the band's bytes
    for (std::int32_t c = 0; c <= unmatted_; ++c) stored[c] = bytes + band.pieces[c].offset;
    for (std::int32_t r = band.first; r < band.end; ++r) {
        PlaceUnmattedRow(frame, layout_, unmatted_, r - band.first, [&](std::int32_t c) {
            const BandChannel& channel = channels_[c];
            const std::int32_t count = StoredBytesOf(channel, r);
            // The transparency's row is kept in the second buffer while the colours pass the first.
            std::uint8_t* const buffer = c == unmatted_ ? buffers + bufferBytes_ : buffers;
            std::uint8_t* const row = DecodeRow(channel, stored[c], count, buffer);
            stored[c] += count;
            return row;
        });
    }
}

bool BandDecoder::InflatePiece(const BandChannel& channel, const Piece& piece, std::uint8_t* buffer,
                               std::uint8_t* bytes) noexcept {
    // A band that inflates no row of the stream neither waits for it nor passes it on: a later band may
    // start at the same row, and may be first.
    if (piece.readFirst == piece.end) return !failed_;
    bool inflated = zips_.AwaitRow(channel.zip, piece.readFirst) && !failed_;
    for (std::int32_t row = piece.readFirst; inflated && row < piece.end; ++row) {
        std::uint8_t* const out =
            row < piece.first ? buffer : bytes + piece.offset + std::int64_t{row - piece.first} * channel.rawBytes;
        inflated = zips_.Inflate(channel.zip, *pool_, out, channel.rawBytes) == kZelOk;
    }
    // The band that inflates the stream's last row checks its end, as a row-by-row read does.
    if (inflated && piece.readFirst < piece.end && piece.end == channel.rows) {
        inflated = zips_.Finish(channel.zip, *pool_) == kZelOk;
    }
    if (!inflated) failed_ = true;
    zips_.PassOn(channel.zip, piece.end, !inflated);
    return inflated;
}

void BandDecoder::Run(std::int32_t band, int worker) noexcept {
    const int slot = band % slots_;
    const Band& rows = slotBands_[slot];
    std::uint8_t* const bytes = staging_.Bytes() + slot * slotBytes_;
    std::uint8_t* const buffer = buffers_.Bytes() + worker * BuffersPerWorker() * bufferBytes_;

    DeliveredLayout bandLayout = layout_;
    bandLayout.rows = rows.end - rows.first;
    PixelFrame frame = frame_;
    frame.block = frame_.block + static_cast<std::size_t>(rows.first) * static_cast<std::size_t>(layout_.rowBytes);
    frame.rows = bandLayout.rows;
    if (frame_.labSamples != nullptr) {
        frame.labSamples = frame_.labSamples + static_cast<std::size_t>(rows.first) * layout_.columns * kStagedLabBytes;
    }
    RowClearing clearing(bandLayout, frame.block, frame.labSamples);
    frame.clearing = &clearing;
    int c = 0;
    if (unmatted_ > 0) {  // a composite: no zip stream, nothing to fail on the workers
        PlaceUnmatted(rows, frame, buffer, bytes);
        c = unmatted_ + 1;
    }
    for (; c < channelCount_; ++c) {
        const BandChannel& channel = channels_[c];
        // After a failure every band still takes and passes its turns, so that none waits for ever.
        if (channel.zip >= 0 && !InflatePiece(channel, rows.pieces[c], buffer, bytes)) continue;
        if (!failed_) PlaceChannel(channel, rows, rows.pieces[c], frame, buffer, bytes);
    }
    clearing.Finish();
    // Lab colours are converted once every channel of the band is placed, while the band is in the cache.
    if (layout_.labSampleBytes != 0 && !failed_) ConvertLabRows(frame);
}

bool BandDecoder::StartZipStreams() noexcept {
    if (zipCount_ == 0) return true;
    if (!zips_.Obtain(document_.memoryBlocks, zipCount_, zipPieceBytes_, 0)) return false;
    for (int c = 0; c < channelCount_; ++c) {
        const BandChannel& channel = channels_[c];
        // A stream of empty rows is never read, as row by row.
        if (channel.zip >= 0 && channel.rawBytes > 0 &&
            !zips_.Start(channel.zip, channel.firstRowAt, channel.zipBytes)) {
            return false;
        }
    }
    return true;
}

BandDecoding BandDecoder::Decode() noexcept {
    const std::int64_t blockBytes = std::int64_t{layout_.rows} * layout_.rowBytes;
    if (blockBytes < kSmallestBlock) return BandDecoding::NotTried;
    const int workers = static_cast<int>(std::min<std::int64_t>(UsableProcessors(), blockBytes / kBlockBytesPerWorker));
    if (workers < 2) return BandDecoding::NotTried;
    if (!(source_.layer != nullptr ? PlanLayer() : PlanComposite()) || channelCount_ == 0 || !ChooseBands(workers) ||
        staging_.Obtain(document_.memoryBlocks, static_cast<std::int32_t>(slotBytes_ * slots_)) != 0 ||
        buffers_.Obtain(document_.memoryBlocks,
                        static_cast<std::int32_t>(bufferBytes_ * BuffersPerWorker() * workers)) != 0 ||
        !StartZipStreams()) {
        return BandDecoding::Abandoned;
    }
    // A document cut before the end of its first band spares the threads their start.
    auto readBand = [&](std::int32_t b) {
        Band& slot = slotBands_[b % slots_];
        Locate(b, readCursors_, &slot);
        return ReadBand(slot, staging_.Bytes() + (b % slots_) * slotBytes_);
    };
    bool read = readBand(0);
    if (!read) return BandDecoding::Abandoned;
    {
        WorkerPool pool(*this, workers, slots_);
        pool_ = &pool;
        pool.Hand(0);
        for (std::int32_t b = 1; read && b < bands_; ++b) {
            pool.AwaitSlot(b);
            if (failed_) break;
            read = readBand(b);
            if (read) pool.Hand(b);
        }
    }  // every band handed in is placed and every worker joined here
    return read && !failed_ ? BandDecoding::Decoded : BandDecoding::Abandoned;
}

}  // namespace

BandDecoding DecodeInBands(DocumentState& document, const DeliveredLayout& layout, const PixelFrame& frame,
                           const ImageSource& source) noexcept {
    BandDecoder decoder(document, layout, frame, source);
    return decoder.Decode();
}

}  // namespace imbrel
