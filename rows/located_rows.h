// A channel's stored rows located once, so that any run of them can be read on the calling thread and
// decoded on any thread from the bytes read.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "rows/channel_rows.h"

namespace imbrel {

struct LocatedRows {
    RowStorage storage = RowStorage::Stored;
    std::int16_t compression = 0;  // the channel's word: 0 raw, 1 packed, any other as stored with a table
    std::int32_t rows = 0;         // stored rows
    std::int32_t width = 0;        // pixels of a row
    std::int32_t rawBytes = 0;     // bytes of a raw row
    std::int32_t countBytes = 2;   // bytes of one byte count of the table
    std::int64_t tableAt = 0;      // with a byte-count table: its first entry; otherwise 0
    std::int64_t rowsAt = 0;       // the first stored row, or the first byte of the zip stream
    std::int64_t zipBytes = 0;     // the zip stream's length
};

// Reads the compression word of the layer channel of `length` bytes at stream position `at`, whose
// `rows` rows are `width` pixels wide. The failing read's result, kZelErr_ReadFailed for prediction at a
// depth that has none, or for a position beyond the stream's reach.
ZelResult LocateLayerRows(DocumentState& document, std::int64_t at, std::uint32_t length, std::int32_t rows,
                          std::int32_t width, LocatedRows* located) noexcept;

// The byte offsets, from the first stored row, of the rows `breaks[0..count-1]` (ascending, each 0 to
// rows): read from the byte-count table when the rows have one, worked out for raw rows. Reads through a
// small buffer of its own; kZelErr_ReadFailed for a count no row can take.
ZelResult MeasureRowOffsets(const LocatedRows& located, const std::int32_t* breaks, std::int32_t count,
                            std::int64_t* offsets) noexcept;

// The stored bytes of rows first to end (excluded), whose offsets are as MeasureRowOffsets gave them:
// their byte counts (when the rows have a table) followed by the rows, at `bytes`.
std::int64_t RunBytes(const LocatedRows& located, std::int32_t first, std::int32_t end, std::int64_t firstOffset,
                      std::int64_t endOffset) noexcept;
ZelResult ReadRun(const LocatedRows& located, std::int32_t first, std::int32_t end, std::int64_t firstOffset,
                  std::int64_t endOffset, std::uint8_t* bytes) noexcept;

// Walks the rows of a run read by ReadRun, each decoded to its samples as stored (unpacked; 16-bit samples
// and 32-bit levels big-endian), in a buffer of RowBufferBytes(bitDepth, width) bytes.
class RunRows {
public:
    RunRows(const LocatedRows& located, std::int32_t bitDepth, std::uint8_t* bytes, std::int32_t rows,
            std::uint8_t* buffer) noexcept;
    const std::uint8_t* Next() noexcept;
    // Passes over the next row without decoding it.
    void Skip() noexcept;

private:
    const LocatedRows& located_;
    std::int32_t bitDepth_;
    const std::uint8_t* table_;
    std::uint8_t* stored_;
    std::int32_t next_ = 0;
    std::uint8_t* buffer_;
};

}  // namespace imbrel
