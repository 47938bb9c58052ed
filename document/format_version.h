// The two versions of the format and the widths in which they store lengths and row byte counts.
#pragma once

#include <cstdint>

namespace imbrel {

constexpr std::int16_t kFirstVersion = 1;
// Large documents: wider or taller than 30,000 pixels, or larger than 2 GB.
constexpr std::int16_t kLargeVersion = 2;

constexpr bool IsReadableVersion(std::uint16_t version) noexcept {
    return version == kFirstVersion || version == kLargeVersion;
}

// Bytes of the layer-and-mask section's length, of the layer info's, and of a channel entry's
// data length.
constexpr std::int32_t SectionLengthBytes(std::int16_t version) noexcept { return version == kLargeVersion ? 8 : 4; }

// Bytes of one entry of a byte-count table: each counts the stored bytes of one packed row.
constexpr std::int32_t RowCountBytes(std::int16_t version) noexcept { return version == kLargeVersion ? 4 : 2; }

}  // namespace imbrel
