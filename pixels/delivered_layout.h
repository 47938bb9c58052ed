// The delivered pixel, taken from the converted description, and where each channel goes in it.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "host/zel_media_services.h"
#include "pixels/placement.h"

namespace imbrel {

struct DeliveredLayout {
    std::int32_t rows;
    std::int32_t columns;
    std::int32_t rowBytes;
    std::int32_t samples;       // samples per pixel
    std::int32_t colorSamples;  // samples the colour of the delivered kind takes; an alpha sample follows them
    std::int32_t sampleBytes;   // 1, or 2 for 16-bit samples
    std::int32_t step;          // bytes per pixel
    std::uint32_t conversion;   // the conversion flags that change what a channel means
    bool packedBits;            // a bitmap delivered as its stored bits
    // Lab: 1 when each pixel's stored L*, a*, b* are placed in its first three bytes, 2 when they
    // are 16-bit and staged beside the block; once all are placed they become its sRGB colour. 0
    // for the other modes.
    std::int32_t labSampleBytes;
    bool HasAlpha() const noexcept { return samples > colorSamples; }
};

// Checks that the decoders can fill the converted description for this document and describes it:
// kZelErr_NotThisFormat for a depth the decoders do not read, kZelErr_InvalidArgument for a
// description that does not match its own pixel kind, sample size or conversion.
ZelResult DescribeDelivery(const DocumentState& document, const PixelDescription& converted,
                           DeliveredLayout* layout) noexcept;

// A colour channel: composite channel `channel`, or the layer channel whose id is `channel` (0 or above).
// Colour channels always replace their bytes (16-bit Lab colours their staged values).
SampleTarget ColorChannelTarget(const DeliveredLayout& layout, std::int32_t channel) noexcept;

// The composite's channels read: up to the last one placed, as those after it have no place.
std::int32_t CompositeChannelsRead(const DeliveredLayout& layout, std::int32_t channels) noexcept;

// A transparency or user-mask channel: the alpha sample, replaced or scaled, or nowhere when the
// delivered pixel has no alpha sample.
SampleTarget AlphaChannelTarget(const DeliveredLayout& layout, bool multiply, bool inverted) noexcept;

// Gives rows first to end (excluded) the value every sample holds before any channel is placed:
// 0 for colour (white for CMYK turned into RGB, which its inks darken), opaque for alpha.
void ClearRows(const DeliveredLayout& layout, std::uint8_t* block, std::int32_t first, std::int32_t end) noexcept;

}  // namespace imbrel
