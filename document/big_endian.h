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

// On failure the output is untouched and the stream's result is returned unchanged.
ZelResult ReadBigEndian32(std::uint32_t* out) noexcept;
ZelResult ReadBigEndian16(std::uint16_t* out) noexcept;
ZelResult ReadRectangle(Rectangle* out) noexcept;

}  // namespace imbrel
