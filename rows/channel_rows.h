// The one source of a channel's decoded rows, whatever their storage: raw or counted rows read from
// the document, or rows inflated from a zlib stream, with or without prediction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "document/big_endian.h"
#include "document/document_state.h"
#include "rows/zip_stream.h"

namespace imbrel {

enum class RowStorage : std::uint8_t {
    Stored,        // each row as the channel's compression word says: raw, or packed with a table
    Zip,           // one zlib stream of the raw rows
    ZipPredicted,  // the same, each row delta-coded before compression
};

// Where a channel's rows come from, as its compression word and its place in the document say.
struct RowSource {
    RowStorage storage = RowStorage::Stored;
    const std::uint8_t* table = nullptr;  // Stored: each row's byte count; none for raw rows
    std::int64_t zipBytes = 0;            // Zip, ZipPredicted: the stream's length
};

// Entry `index` of a byte-count table of `countBytes`-byte entries (RowCountBytes of the version):
// one big-endian unsigned count per stored row.
inline std::int64_t StoredRowCount(const std::uint8_t* table, std::int32_t countBytes, std::int32_t index) noexcept {
    const std::uint8_t* entry = table + static_cast<std::size_t>(countBytes) * static_cast<std::size_t>(index);
    return countBytes == 4 ? std::int64_t{BigEndian32At(entry)} : std::int64_t{BigEndian16At(entry)};
}

class ChannelRows {
public:
    // Sizes the buffers once for rows of `width` pixels and for the largest of the channel's `rows`
    // table counts, locks them, and starts the stream of a zip channel. kZelErr_NoMemory when any
    // of it cannot be had, kZelErr_ReadFailed for a count larger than one read can take; nothing
    // stays obtained then. The caller has checked that RowBufferBytes(bitDepth, width) fits a
    // signed 32-bit number.
    ZelResult Open(const DocumentState& document, const RowSource& source, std::int32_t rows,
                   std::int32_t width) noexcept;
    // Stored rows: each row from here on is read from its own place in the document, `position` for
    // the next one, wherever the stream stands; for a channel whose rows are read in turn with
    // those of other channels.
    void ReadFrom(std::int64_t position) noexcept { ownPosition_ = position; }
    // Stored rows: the bytes all of the channel's rows take in the document.
    std::int64_t StoredBytes() const noexcept { return storedBytes_; }
    // Reads the next row (decoded, samples of fewer than 8 bits as `amounts` when set, or with
    // `asStored` as the stored bytes only); its samples are at Row(), which the caller may change
    // until the next read.
    ZelResult ReadNext(const DocumentState& document, bool amounts, bool asStored) noexcept;
    std::uint8_t* Row() noexcept { return current_; }
    // True when no row stores a byte (rows of no width or depth): reading them changes nothing.
    bool StoresNothing() const noexcept { return table_ == nullptr && rawBytes_ <= 0; }
    void Close() noexcept;

private:
    ZelResult InflateNext(const DocumentState& document, bool amounts, bool asStored) noexcept;

    IZelMemoryBlocks* blocks_ = nullptr;
    ZelBlock sourceBlock_ = 0;
    ZelBlock rowBlock_ = 0;
    std::uint8_t* source_ = nullptr;
    std::uint8_t* row_ = nullptr;
    std::uint8_t* current_ = nullptr;  // the buffer the last row was decoded in
    RowStorage storage_ = RowStorage::Stored;
    ZipStream zip_;
    const std::uint8_t* table_ = nullptr;
    std::int32_t countBytes_ = 0;
    std::int32_t rows_ = 0;
    std::int32_t next_ = 0;
    std::int32_t width_ = 0;
    std::int32_t rawBytes_ = 0;
    std::int64_t storedBytes_ = 0;
    std::optional<std::int64_t> ownPosition_;  // where the next stored row lies, when read from its own place
};

}  // namespace imbrel
