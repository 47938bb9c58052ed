// Row buffers obtained once per channel from the host's memory blocks, and the row-by-row reads.
#include "rows/channel_rows.h"

#include <algorithm>

#include "document/current_stream.h"
#include "document/format_version.h"
#include "document/locked_block.h"
#include "rows/decode_limits.h"
#include "rows/row_prediction.h"
#include "rows/scanline.h"

namespace imbrel {
namespace {

bool ObtainBuffer(IZelMemoryBlocks* blocks, std::int32_t size, ZelBlock* block, std::uint8_t** address) noexcept {
    void* locked = nullptr;
    if (ObtainLockedBlock(blocks, size, block, &locked) != 0) return false;
    *address = static_cast<std::uint8_t*>(locked);
    return true;
}

}  // namespace

ZelResult ChannelRows::Open(const DocumentState& document, const RowSource& source, std::int32_t rows,
                            std::int32_t width) noexcept {
    blocks_ = document.memoryBlocks;
    storage_ = source.storage;
    table_ = source.storage == RowStorage::Stored ? source.table : nullptr;
    countBytes_ = RowCountBytes(document.version);
    rows_ = rows;
    next_ = 0;
    width_ = width;
    rawBytes_ = static_cast<std::int32_t>(StoredRowBytes(document.bitDepth, width));
    ownPosition_.reset();
    storedBytes_ = 0;
    if (rows <= 0) return 0;

    std::int64_t largestCount = 0;
    if (table_ != nullptr) {
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::int64_t count = StoredRowCount(table_, countBytes_, r);
            largestCount = std::max(largestCount, count);
            storedBytes_ += count;
        }
    } else {
        storedBytes_ = std::int64_t{rows} * rawBytes_;
    }
    if (largestCount > kLargestSize) return kZelErr_ReadFailed;
    // The row buffer holds a row as stored too: packed rows unpack into it, predicted rows are
    // undone into it, and 32-bit samples become bytes in it.
    const auto rowBytes = static_cast<std::int32_t>(RowBufferBytes(document.bitDepth, width));
    const auto sourceBytes = static_cast<std::int32_t>(std::max<std::int64_t>({largestCount, rawBytes_, 1}));
    if (!ObtainBuffer(blocks_, sourceBytes, &sourceBlock_, &source_)) return kZelErr_NoMemory;
    if (!ObtainBuffer(blocks_, std::max(rowBytes, 1), &rowBlock_, &row_)) {
        Close();
        return kZelErr_NoMemory;
    }
    if (storage_ != RowStorage::Stored && rawBytes_ > 0) {
        const ZelResult started = zip_.Open(document.allocator, blocks_, source.zipBytes);
        if (started != 0) {
            Close();
            return started;
        }
    }
    return 0;
}

ZelResult ChannelRows::ReadNext(const DocumentState& document, bool amounts, bool asStored) noexcept {
    if (next_ >= rows_ || row_ == nullptr) return kZelErr_ReadFailed;
    if (storage_ != RowStorage::Stored) return InflateNext(document, amounts, asStored);
    // Open has seen that every count fits.
    const auto byteCount =
        table_ != nullptr ? static_cast<std::int32_t>(StoredRowCount(table_, countBytes_, next_)) : rawBytes_;
    if (ownPosition_) {
        std::int32_t position = 0;
        if (!CheckedPosition(*ownPosition_, 0, &position)) return kZelErr_ReadFailed;
        const ZelResult moved = SetStreamPosition(position);
        if (moved != 0) return moved;
        *ownPosition_ += byteCount;
    }
    ++next_;
    // The source buffer holds at least the raw row, which is then as long as the decoded one.
    std::uint8_t* const row = RowDecodesWhereRead(document) ? source_ : row_;
    current_ = row;
    if (asStored) return ReadStoredRow(document, source_, row, byteCount, width_);
    return ReadChannelRow(document, source_, row, byteCount, width_, amounts);
}

// An inflated row is a raw row, decoded in the row buffer; a predicted one lands in the source
// buffer first, to be undone into the row buffer. After the channel's last row the stream's end is
// checked, so that a damaged stream does not pass as its rows.
ZelResult ChannelRows::InflateNext(const DocumentState& document, bool amounts, bool asStored) noexcept {
    ++next_;
    const bool predicted = storage_ == RowStorage::ZipPredicted;
    std::uint8_t* const inflated = predicted ? source_ : row_;
    ZelResult result = zip_.Inflate(inflated, rawBytes_);
    if (result == 0 && next_ == rows_) result = zip_.Finish();
    if (result != 0) return result;
    current_ = inflated;
    if (asStored) return 0;
    if (predicted) UndoPrediction(document.bitDepth, source_, row_, width_);
    ExpandRow(document, row_, width_, amounts);
    current_ = row_;
    return 0;
}

void ChannelRows::Close() noexcept {
    zip_.Close();
    // The buffers go back still locked; the host accepts that.
    if (sourceBlock_ != 0) blocks_->FreeBlock(sourceBlock_);
    if (rowBlock_ != 0) blocks_->FreeBlock(rowBlock_);
    sourceBlock_ = 0;
    rowBlock_ = 0;
    source_ = nullptr;
    row_ = nullptr;
    current_ = nullptr;
}

}  // namespace imbrel
