// 32-bit samples: big-endian floating-point light levels turned into bytes.
#pragma once

#include <cstdint>

namespace imbrel {

// What a light level means for the byte it becomes.
enum class LevelKind : std::uint8_t {
    Colour,  // a colour channel: the sRGB transfer curve
    Amount,  // transparency, masks and further channels: scaled as they are
};

// Turns the `width` big-endian IEEE 754 single-precision levels at `row` (4 bytes each) into
// `width` bytes in place. A level v is clamped to 0..1 (NaN as 0); a colour becomes e = 12.92 v up
// to 0.0031308 and 1.055 v^(1/2.4) - 0.055 above it, an amount e = v; the byte is 255 e rounded,
// halves upward.
void LevelsToBytes(std::uint8_t* row, std::int32_t width, LevelKind kind) noexcept;

}  // namespace imbrel
