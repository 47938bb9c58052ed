// Row sizes of a pixel layout, computed without overflow.
#pragma once

#include <cstdint>
#include <limits>

namespace imbrel {

// samples x columns x bytesPerSample, or false when the product leaves the signed 32-bit range.
// The factors' widths keep the product inside 64 bits.
inline bool RowBytesFit(std::int16_t samples, std::int32_t columns, std::int16_t bytesPerSample,
                        std::int32_t* rowBytes) noexcept {
    const std::int64_t product = std::int64_t{samples} * columns * bytesPerSample;
    if (product > std::numeric_limits<std::int32_t>::max() || product < std::numeric_limits<std::int32_t>::min())
        return false;
    *rowBytes = static_cast<std::int32_t>(product);
    return true;
}

// Packed 1-bit rows: (columns + 7) / 8, which cannot overflow when computed in 64 bits.
inline std::int32_t BitmapRowBytes(std::int32_t columns) noexcept {
    return static_cast<std::int32_t>((std::int64_t{columns} + 7) / 8);
}

}  // namespace imbrel
