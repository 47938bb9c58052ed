// The two row buffers of one channel and its byte-count table, read row after row.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "pixels/placement.h"

namespace imbrel {

class ChannelRows {
public:
    // Sizes the buffers once for rows of `width` pixels and for the largest of the channel's
    // `rows` table counts (`table` is none for a raw channel), and locks them. kZelErr_NoMemory
    // when either cannot be had; nothing stays obtained then. The caller has checked that
    // DecodedRowBytes(bitDepth, width) fits a signed 32-bit number.
    ZelResult Open(const DocumentState& document, const std::uint8_t* table, std::int32_t rows,
                   std::int32_t width) noexcept;
    // Reads the next row (decoded for `target`, or with `asStored` as the stored bytes only); its
    // samples are at Row().
    ZelResult ReadNext(const DocumentState& document, const SampleTarget& target, bool asStored) noexcept;
    const std::uint8_t* Row() const noexcept { return current_; }
    // True when no row stores a byte (raw rows of no width or depth): reading them changes nothing.
    bool StoresNothing() const noexcept { return table_ == nullptr && rawBytes_ <= 0; }
    void Close() noexcept;

private:
    IZelMemoryBlocks* blocks_ = nullptr;
    ZelBlock sourceBlock_ = 0;
    ZelBlock rowBlock_ = 0;
    std::uint8_t* source_ = nullptr;
    std::uint8_t* row_ = nullptr;
    const std::uint8_t* current_ = nullptr;  // the buffer the last row was decoded in
    const std::uint8_t* table_ = nullptr;
    std::int32_t rows_ = 0;
    std::int32_t next_ = 0;
    std::int32_t width_ = 0;
    std::int32_t rawBytes_ = 0;
};

}  // namespace imbrel
