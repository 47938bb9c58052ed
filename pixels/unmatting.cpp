// Un-matting the composite's colour against its transparency.
#include "pixels/unmatting.h"

#include <algorithm>

#include "document/color_modes.h"

namespace imbrel {

// Chooses whether the composite's colour is un-matted and does the arithmetic. UnmattedColors
// gives 0 as soon as one condition fails; UnmatteRow overwrites the colour row sample by sample
// through UnmatteSample, with the top value that fits the sample size.
std::int32_t UnmattedColors(const DocumentState& document, const DeliveredLayout& layout) noexcept {
    if (document.selectedLayer != -1 || document.negativeLayerCount == 0) return 0;
    if (document.bitDepth != 8 && document.bitDepth != 16) return 0;
    const std::int32_t colors = document.colorMode == kColorModeGreyscale ? 1
                                : document.colorMode == kColorModeRGB     ? 3
                                                                          : 0;
    // The transparency is channel number `colors`, so RGB needs at least 4 channels.
    if (colors == 0 || document.channelCount <= colors) return 0;
    // The colours and the transparency must all have their place in the delivered pixel.
    for (std::int32_t c = 0; c <= colors; ++c) {
        if (ColorChannelTarget(layout, c).placement == Placement::Skip) return 0;
    }
    return colors;
}

std::uint32_t UnmatteSample(std::uint32_t c, std::uint32_t a, std::uint32_t top) noexcept {
    if (a == 0 || a >= top) return c;
    // Signed 64 bits hold both a negative difference and 16-bit products. With c 200, a 128 and
    // top 255 this is 73 * 255 + 64 = 18679, which gives 145; with c 100 it is negative and gives
    // 0.
    const std::int64_t numerator = (std::int64_t{c} + a - top) * top + a / 2;
    // A negative quotient's floor is below 0, where the result stops.
    if (numerator < 0) return 0;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(top, numerator / a));
}

void UnmatteRow(std::uint8_t* colour, const std::uint8_t* alpha, std::int32_t width,
                std::int32_t sampleBytes) noexcept {
    if (sampleBytes == 2) {
        for (std::int32_t i = 0; i < width; ++i, colour += 2, alpha += 2) {
            const std::uint32_t c = colour[0] << 8 | colour[1];
            const std::uint32_t v = UnmatteSample(c, alpha[0] << 8 | alpha[1], 65535);
            colour[0] = static_cast<std::uint8_t>(v >> 8);
            colour[1] = static_cast<std::uint8_t>(v);
        }
        return;
    }
    // A sampleBytes other than 2 is handled as one byte per sample.
    for (std::int32_t i = 0; i < width; ++i) {
        colour[i] = static_cast<std::uint8_t>(UnmatteSample(colour[i], alpha[i], 255));
    }
}

}  // namespace imbrel
