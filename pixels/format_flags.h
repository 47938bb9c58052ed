// Conversion flags chosen by the format negotiation and obeyed by the decoders.
#pragma once

#include <cstdint>

namespace imbrel {

constexpr std::uint32_t kFormatSample16To8 = 0x01;
constexpr std::uint32_t kFormatTableToRGBA = 0x02;
constexpr std::uint32_t kFormatTableToRGB = 0x04;
constexpr std::uint32_t kFormatDropSurplusChannels = 0x08;
constexpr std::uint32_t kFormatCMYKToRGB = 0x20;
constexpr std::uint32_t kFormatBitmapToRGB = 0x40;
constexpr std::uint32_t kFormatLabToRGB = 0x80;  // Lab colours delivered as sRGB

}  // namespace imbrel
