// Row buffers obtained once per channel from the host's memory blocks, and the row-by-row reads.
#include "pixels/channel_rows.h"

#include <algorithm>

#include "document/locked_block.h"
#include "pixels/scanline.h"

namespace imbrel {
namespace {

// Reads one channel row after row through two buffers that Open obtains and Close gives back. Each
// call of ReadNext takes the next row's stored length from the table of big-endian 16-bit counts
// or, with no table, uses the fixed raw size, and leaves the row where Row() finds it until the
// next read. Only the table's pointer is kept, so the table must stay in place until the last row
// is read.
std::int32_t CountAt(const std::uint8_t* table, std::int32_t index) noexcept {
    const std::uint8_t* entry = table + 2 * static_cast<std::size_t>(index);
    return entry[0] << 8 | entry[1];
}

bool ObtainBuffer(IZelMemoryBlocks* blocks, std::int32_t size, ZelBlock* block, std::uint8_t** address) noexcept {
    void* locked = nullptr;
    if (ObtainLockedBlock(blocks, size, block, &locked) != 0) return false;
    *address = static_cast<std::uint8_t*>(locked);
    return true;
}

}  // namespace

ZelResult ChannelRows::Open(const DocumentState& document, const std::uint8_t* table, std::int32_t rows,
                            std::int32_t width) noexcept {
    blocks_ = document.memoryBlocks;
    table_ = table;
    rows_ = rows;
    next_ = 0;
    width_ = width;
    rawBytes_ = static_cast<std::int32_t>(StoredRowBytes(document.bitDepth, width));
    // With no rows no buffer is obtained, and ReadNext answers kZelErr_ReadFailed from its first
    // call.
    if (rows <= 0) return 0;

    std::int32_t largestCount = 0;
    if (table != nullptr) {
        for (std::int32_t r = 0; r < rows; ++r) largestCount = std::max(largestCount, CountAt(table, r));
    }
    const auto decoded = static_cast<std::int32_t>(DecodedRowBytes(document.bitDepth, width));
    // The raw size counts here even when there is a table, because ReadNext may decode a row in
    // this same buffer. The minimum of 1 keeps a row of no width from asking for an empty block.
    if (!ObtainBuffer(blocks_, std::max({largestCount, rawBytes_, 1}), &sourceBlock_, &source_)) return kZelErr_NoMemory;
    if (!ObtainBuffer(blocks_, std::max(decoded, 1), &rowBlock_, &row_)) {
        // The source buffer was already obtained and has to go back, so that a failed Open leaves
        // nothing held.
        Close();
        return kZelErr_NoMemory;
    }
    return 0;
}

ZelResult ChannelRows::ReadNext(const DocumentState& document, const SampleTarget& target, bool asStored) noexcept {
    if (next_ >= rows_ || row_ == nullptr) return kZelErr_ReadFailed;
    const std::int32_t byteCount = table_ != nullptr ? CountAt(table_, next_) : rawBytes_;
    // The position moves on before the read, so a row that fails is not tried again by the next
    // call.
    ++next_;
    // The source buffer holds at least the raw row, which is then as long as the decoded one.
    std::uint8_t* const row = RowDecodesWhereRead(document) ? source_ : row_;
    current_ = row;
    if (asStored) return ReadStoredRow(document, source_, row, byteCount, width_);
    return ReadChannelRow(document, source_, row, byteCount, width_, target.amounts);
}

void ChannelRows::Close() noexcept {
    // The buffers go back still locked; the host accepts that.
    if (sourceBlock_ != 0) blocks_->FreeBlock(sourceBlock_);
    if (rowBlock_ != 0) blocks_->FreeBlock(rowBlock_);
    // Clearing the handles makes a second Close free nothing, and the null row_ makes a later
    // ReadNext fail instead of using a freed buffer.
    sourceBlock_ = 0;
    rowBlock_ = 0;
    source_ = nullptr;
    row_ = nullptr;
    current_ = nullptr;
}

}  // namespace imbrel
