// What a light level (of a 32-bit document, or a linear sRGB component) becomes as a byte, worked out
// from the formula itself.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace docwriter {

// Clamped to 0..1 (NaN as 0), through the sRGB curve for a colour, then 255 times it, rounded.
inline std::uint32_t LevelByte(double level, bool colour) {
    double v = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
    if (colour) v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<std::uint32_t>(std::floor(255 * v + 0.5));
}

}  // namespace docwriter
