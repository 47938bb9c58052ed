// Decoding one stored row of one channel: raw or run-length packed, spread to one sample per pixel.
#pragma once

#include <algorithm>
#include <cstdint>

#include "document/document_state.h"

namespace imbrel {

// Bytes a raw row of `width` samples of `bitDepth` bits occupies (16-bit samples: two bytes each,
// 32-bit ones four).
constexpr std::int64_t StoredRowBytes(std::int32_t bitDepth, std::int64_t width) noexcept {
    return (static_cast<std::int64_t>(bitDepth) * width + 7) / 8;
}

// Bytes of a decoded row: one per pixel, two (most significant first) for 16-bit documents.
constexpr std::int64_t DecodedRowBytes(std::int32_t bitDepth, std::int64_t width) noexcept {
    return bitDepth == 16 ? 2 * width : width;
}

// Bytes of a buffer that holds a row in both forms, as stored and as decoded.
constexpr std::int64_t RowBufferBytes(std::int32_t bitDepth, std::int64_t width) noexcept {
    return std::max(StoredRowBytes(bitDepth, width), DecodedRowBytes(bitDepth, width));
}

// Unpacks runs from the `sourceBytes` packed bytes into exactly `count` bytes. Runs are cut at the
// row's end; a row whose runs end early (or whose last run lacks bytes) is completed with zeros.
void UnpackRow(const std::uint8_t* source, std::int32_t sourceBytes, std::uint8_t* destination,
               std::int32_t count) noexcept;

// Takes a row's `byteCount` stored bytes, already at `stored`, into `row` as stored: what
// ReadStoredRow does once the bytes are read, for a channel of compression word `compression`.
// `stored` and `row` may be the same when the row is not packed.
void TakeStoredRow(std::int16_t compression, std::int32_t bitDepth, const std::uint8_t* stored,
                   std::int32_t byteCount, std::uint8_t* row, std::int32_t width) noexcept;

// Reads the row's `byteCount` stored bytes into `source` and leaves its samples in `row` as stored:
// StoredRowBytes(bitDepth, width) bytes, unpacked when the channel is packed (compression 1),
// otherwise taken as they are (cut, or completed with zeros). A failed read leaves `row` untouched.
// `source` holds at least byteCount bytes, `row` at least DecodedRowBytes(bitDepth, width). A raw
// row may be read with `row` the same as `source` (see RowDecodesWhereRead); a failed read then
// leaves what it leaves.
ZelResult ReadStoredRow(const DocumentState& document, std::uint8_t* source, std::uint8_t* row,
                        std::int32_t byteCount, std::int32_t width) noexcept;

// Turns a row left by ReadStoredRow into its decoded form in place: 1-bit rows give 0 for a set
// bit and 1 for a clear one, 2- to 7-bit rows one sample value per pixel (most significant bits
// first), 32-bit light levels one byte per pixel, and every sample of a CMYK document is
// inverted. With `amounts`, samples of fewer than 8 bits are stretched to 0..255 (so a 2-bit 3
// and a clear bit are 255): they are alpha or mask values, not indices into the colour table; and
// levels become bytes as they are, without the transfer curve of colours.
void ExpandRow(const DocumentState& document, std::uint8_t* row, std::int32_t width, bool amounts) noexcept;

// Whether the rows of the channel being decoded can be decoded in the buffer they are read into
// (raw rows of whole bytes per sample, which decode to as many bytes or fewer).
constexpr bool RowDecodesWhereRead(std::int16_t compression, std::int32_t bitDepth) noexcept {
    return compression != 1 && (bitDepth == 8 || bitDepth == 16 || bitDepth == 32);
}
constexpr bool RowDecodesWhereRead(const DocumentState& document) noexcept {
    return RowDecodesWhereRead(document.compression, document.bitDepth);
}

// ReadStoredRow, then ExpandRow: `row` holds DecodedRowBytes(bitDepth, width) bytes afterwards
// (and at least RowBufferBytes before).
ZelResult ReadChannelRow(const DocumentState& document, std::uint8_t* source, std::uint8_t* row,
                         std::int32_t byteCount, std::int32_t width, bool amounts) noexcept;

}  // namespace imbrel
