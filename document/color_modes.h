// The document colour modes the pixel pipeline knows by number.
#pragma once

#include <cstdint>

namespace imbrel {

constexpr std::int32_t kColorModeBitmap = 0;
constexpr std::int32_t kColorModeGreyscale = 1;
constexpr std::int32_t kColorModeIndexed = 2;
constexpr std::int32_t kColorModeRGB = 3;
constexpr std::int32_t kColorModeCMYK = 4;
constexpr std::int32_t kColorModeDuotone = 8;
constexpr std::int32_t kColorModeLab = 9;

}  // namespace imbrel
