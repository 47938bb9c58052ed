// Reading, unpacking and spreading the stored rows of one channel.
#include "rows/scanline.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "document/current_stream.h"
#include "document/color_modes.h"
#include "rows/float_samples.h"

namespace imbrel {
namespace {

// Bits are spread from the end backwards so that the row can be spread where it was stored:
// pixel x never reads a byte beyond x, and every byte above x is already written.
void SpreadBits(std::uint8_t* row, std::int32_t width) noexcept {
    for (std::int32_t x = width - 1; x >= 0; --x) {
        const std::uint8_t bit = (row[x >> 3] >> (7 - (x & 7))) & 1u;
        row[x] = static_cast<std::uint8_t>(bit ^ 1u);  // a set bit is black, index 0
    }
}

void SpreadSamples(std::uint8_t* row, std::int32_t width, std::int32_t bitDepth) noexcept {
    const unsigned mask = (1u << bitDepth) - 1u;
    for (std::int32_t x = width - 1; x >= 0; --x) {
        const std::int64_t firstBit = static_cast<std::int64_t>(x) * bitDepth;
        const std::int64_t index = firstBit >> 3;
        const int offset = static_cast<int>(firstBit & 7);
        unsigned bits = static_cast<unsigned>(row[index]) << 8;
        if (offset + bitDepth > 8) bits |= row[index + 1];
        row[x] = static_cast<std::uint8_t>((bits >> (16 - offset - bitDepth)) & mask);
    }
}

// Runs are at most 129 bytes long. Copied in pieces of 16 bytes, the last piece overlapping the one
// before it, they cost a few wide moves each; the string instructions a compiler picks for copies
// of so few bytes take longer to start than the copy itself.
constexpr std::int32_t kPiece = 16;

void CopyRun(std::uint8_t* destination, const std::uint8_t* source, std::int32_t n) noexcept {
    // Two moves from both ends, overlapping in the middle, cover any length up to twice theirs.
    auto ends = [&](auto width) {
        std::memcpy(destination, source, width);
        std::memcpy(destination + n - width, source + n - width, width);
    };
    if (n >= kPiece) {
        for (std::int32_t i = 0; i < n - kPiece; i += kPiece) std::memcpy(destination + i, source + i, kPiece);
        std::memcpy(destination + n - kPiece, source + n - kPiece, kPiece);
    } else if (n >= 8) {
        ends(std::integral_constant<std::size_t, 8>{});
    } else if (n >= 4) {
        ends(std::integral_constant<std::size_t, 4>{});
    } else if (n > 0) {
        destination[0] = source[0];
        destination[n / 2] = source[n / 2];
        destination[n - 1] = source[n - 1];
    }
}

void FillRun(std::uint8_t* destination, std::uint8_t value, std::int32_t n) noexcept {
    std::uint8_t piece[kPiece];
    std::memset(piece, value, kPiece);
    CopyRun(destination, piece, std::min(n, kPiece));
    for (std::int32_t i = kPiece; i < n; i += kPiece) std::memcpy(destination + std::min(i, n - kPiece), piece, kPiece);
}

void StretchToBytes(std::uint8_t* row, std::int32_t width, std::int32_t bitDepth) noexcept {
    const unsigned largest = (1u << bitDepth) - 1u;
    for (std::int32_t x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>((row[x] * 255u + largest / 2) / largest);
}

void InvertBytes(std::uint8_t* bytes, std::int64_t count) noexcept {
    for (std::int64_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
}

}  // namespace

void UnpackRow(const std::uint8_t* source, std::int32_t sourceBytes, std::uint8_t* destination,
               std::int32_t count) noexcept {
    std::int32_t produced = 0;
    std::int32_t consumed = 0;
    while (produced < count && consumed < sourceBytes) {
        const auto header = static_cast<std::int8_t>(source[consumed++]);
        const std::int32_t left = count - produced;
        if (header >= 0) {
            const std::int32_t n = std::min({header + 1, left, sourceBytes - consumed});
            CopyRun(destination + produced, source + consumed, n);
            consumed += n;
            produced += n;
        } else {
            if (consumed >= sourceBytes) break;  // a repeat without its byte
            const std::int32_t n = std::min(1 - header, left);
            FillRun(destination + produced, source[consumed++], n);
            produced += n;
        }
    }
    if (produced < count) std::memset(destination + produced, 0, static_cast<std::size_t>(count - produced));
}

void TakeStoredRow(std::int16_t compression, std::int32_t bitDepth, const std::uint8_t* stored,
                   std::int32_t byteCount, std::uint8_t* row, std::int32_t width) noexcept {
    const auto rowBytes = static_cast<std::int32_t>(StoredRowBytes(bitDepth, width));
    const std::int32_t taken = std::max(byteCount, 0);
    if (compression == 1) {
        UnpackRow(stored, taken, row, rowBytes);
        return;
    }
    const std::int32_t copied = std::min(taken, rowBytes);
    if (row != stored) std::memcpy(row, stored, static_cast<std::size_t>(copied));
    if (copied < rowBytes) std::memset(row + copied, 0, static_cast<std::size_t>(rowBytes - copied));
}

ZelResult ReadStoredRow(const DocumentState& document, std::uint8_t* source, std::uint8_t* row,
                        std::int32_t byteCount, std::int32_t width) noexcept {
    // Bytes go to the source buffer first, so that a failed read leaves the row as it was.
    if (byteCount > 0 && ReadStreamBytes(source, byteCount) != 0) return kZelErr_ReadFailed;
    TakeStoredRow(document.compression, document.bitDepth, source, byteCount, row, width);
    return 0;
}

void ExpandRow(const DocumentState& document, std::uint8_t* row, std::int32_t width, bool amounts) noexcept {
    if (document.bitDepth == 1) {
        SpreadBits(row, width);
    } else if (document.bitDepth < 8) {
        SpreadSamples(row, width, document.bitDepth);
    } else if (document.bitDepth == 32) {
        LevelsToBytes(row, width, amounts ? LevelKind::Amount : LevelKind::Colour);
    }
    if (amounts && document.bitDepth < 8) StretchToBytes(row, width, document.bitDepth);
    if (document.colorMode == kColorModeCMYK) InvertBytes(row, DecodedRowBytes(document.bitDepth, width));
}

ZelResult ReadChannelRow(const DocumentState& document, std::uint8_t* source, std::uint8_t* row,
                         std::int32_t byteCount, std::int32_t width, bool amounts) noexcept {
    const ZelResult result = ReadStoredRow(document, source, row, byteCount, width);
    if (result == 0) ExpandRow(document, row, width, amounts);
    return result;
}

}  // namespace imbrel
