// The composite's colour, which the editor stores matted with white where the picture is
// transparent, handed over straight wherever its transparency goes with it.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "pixels/delivered_layout.h"
#include "pixels/placement.h"

namespace imbrel {

// RGB's three colours and the transparency after them.
constexpr std::int32_t kMostUnmattedChannels = 4;

// The colour channels of the composite to un-mat against the channel after them, their
// transparency: 1 (greyscale) or 3 (RGB) for a document of 8 or 16 bits whose layer count is
// negative, when the delivered pixel carries that transparency; 0 when the colour is placed as
// stored (without the alpha the matted colour is what a viewer should see).
std::int32_t UnmattedColors(const DocumentState& document, const DeliveredLayout& layout) noexcept;

// The straight colour of a colour `c` matted with white under alpha `a`, both of top value `top`
// (255 or 65535): min(top, max(0, floor(((c + a - top) * top + floor(a / 2)) / a))), and `c` itself
// where the alpha is none or full, as nothing can be told or nothing was matted.
std::uint32_t UnmatteSample(std::uint32_t c, std::uint32_t a, std::uint32_t top) noexcept;

// Un-mattes a decoded colour row of `width` samples in place against the decoded alpha row:
// samples of one byte, or of two (most significant first) when `sampleBytes` is 2.
void UnmatteRow(std::uint8_t* colour, const std::uint8_t* alpha, std::int32_t width,
                std::int32_t sampleBytes) noexcept;

// Places image row `row` of the colour channels 0 to colors - 1 and of their transparency, channel
// `colors`, each colour row un-matted against the transparency's before it is placed. rowOf(channel)
// gives that channel's decoded row, or none when it cannot be had (false then, the row unfinished);
// the transparency's row is asked for first and must stay as it is while the colour rows are had.
template <class RowOf>
bool PlaceUnmattedRow(const PixelFrame& frame, const DeliveredLayout& layout, std::int32_t colors,
                      std::int32_t row, RowOf rowOf) noexcept {
    const std::uint8_t* const alpha = rowOf(colors);
    if (alpha == nullptr) return false;
    for (std::int32_t c = 0; c < colors; ++c) {
        std::uint8_t* const colour = rowOf(c);
        if (colour == nullptr) return false;
        UnmatteRow(colour, alpha, frame.columns, frame.sourceSampleBytes);
        PlaceChannelRow(frame, ColorChannelTarget(layout, c), row, colour, frame.columns, 0);
    }
    PlaceChannelRow(frame, ColorChannelTarget(layout, colors), row, alpha, frame.columns, 0);
    return true;
}

}  // namespace imbrel
