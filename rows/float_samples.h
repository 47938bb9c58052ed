// 32-bit samples: big-endian floating-point light levels turned into bytes.
#pragma once

#include <cstdint>

#include "rows/level_bytes.h"

namespace imbrel {

// Turns the `width` big-endian IEEE 754 single-precision levels at `row` (4 bytes each) into
// `width` bytes in place, as LevelBytes says for `kind`.
void LevelsToBytes(std::uint8_t* row, std::int32_t width, LevelKind kind) noexcept;

}  // namespace imbrel
