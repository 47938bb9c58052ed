// Big-endian numbers read through CurrentStream; every multi-byte number in a document is big-endian.
#pragma once

#include <cstdint>

#include "host/zel_abi.h"

namespace imbrel {

struct Rectangle {
    std::int32_t top;
    std::int32_t left;
    std::int32_t bottom;
    std::int32_t right;
};

// Numbers decoded from bytes already in memory.
inline std::uint16_t BigEndian16At(const std::uint8_t* bytes) noexcept {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}
inline std::uint32_t BigEndian32At(const std::uint8_t* bytes) noexcept {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}
// An unsigned number of `width` bytes, at most 8.
inline std::uint64_t BigEndianAt(const std::uint8_t* bytes, std::int32_t width) noexcept {
    std::uint64_t value = 0;
    for (std::int32_t i = 0; i < width; ++i) value = value << 8 | bytes[i];
    return value;
}

// A key or signature of four characters as the document stores it: the first one most significant.
constexpr std::uint32_t FourCharacterKey(const char (&four)[5]) noexcept {
    return (std::uint32_t{static_cast<std::uint8_t>(four[0])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(four[1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(four[2])} << 8) | std::uint32_t{static_cast<std::uint8_t>(four[3])};
}

// The signature of a layer record's blend fields and of every tagged block.
constexpr std::uint32_t kBlockSignature = FourCharacterKey("IMBR");
// A version-2 document's blocks with 8-byte lengths.
constexpr std::uint32_t kLargeBlockSignature = FourCharacterKey("IMB8");

// On failure the output is untouched and the stream's result is returned unchanged.
ZelResult ReadBigEndian32(std::uint32_t* out) noexcept;
ZelResult ReadBigEndian16(std::uint16_t* out) noexcept;
// An unsigned number of `width` bytes (4 or 8: the lengths of the two versions).
ZelResult ReadBigEndianLength(std::int32_t width, std::uint64_t* out) noexcept;
// Reads top, left, bottom, right in file order; the first failure ends it.
ZelResult ReadRectangle(Rectangle* out) noexcept;

}  // namespace imbrel
