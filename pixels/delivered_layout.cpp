// Reading the delivered pixel out of the converted description and mapping channels onto it.
#include "pixels/delivered_layout.h"

#include <cstring>

#include "document/color_modes.h"
#include "pixels/format_flags.h"
#include "rows/scanline.h"
#include "pixels/wide_placement.h"

namespace imbrel {
namespace {

// Checks that a converted pixel description is one the decoders can fill, then answers where each
// channel's samples go in a delivered pixel. DescribeDelivery runs first and builds the layout;
// ColorChannelTarget, AlphaChannelTarget and ClearRows rely on what it has checked and take
// everything from that layout. Rows are cleared before channels are placed, since the ink
// placements subtract from the white that ClearRows writes.
constexpr std::uint32_t kTableConversion = kFormatTableToRGB | kFormatTableToRGBA;
constexpr std::uint32_t kConversions = kTableConversion | kFormatCMYKToRGB | kFormatBitmapToRGB | kFormatLabToRGB;

// Samples the colour of each pixel kind takes; 0 for a kind the decoders do not produce.
std::int32_t ColorSamplesOf(std::int32_t kind) noexcept {
    switch (kind) {
        case kPixelKindRGB:
        case kPixelKindRGBA:
        case kPixelKindRGB16:
            return 3;
        case kPixelKindIndexed:
        case kPixelKindIndexedAlpha:
        case kPixelKindBitmap:
            return 1;
        case kPixelKindCMYK:
            return 4;
        default:
            return 0;
    }
}

// Depths from 1 to 8, 16 and 32 pass; DescribeDelivery narrows them further for bitmaps, 16-bit
// delivery and Lab.
bool ReadableDepth(std::int32_t bitDepth) noexcept {
    return (bitDepth >= 1 && bitDepth <= 8) || bitDepth == 16 || bitDepth == 32;
}

// The one conversion the flags ask for, or false when they ask for more than one.
bool SingleConversion(std::uint32_t flags, std::uint32_t* conversion) noexcept {
    *conversion = flags & kConversions;
    // Both table flags count as one group, so having the two set together still passes, while CMYK
    // and Lab together make 2 and are refused.
    const std::uint32_t groups = ((*conversion & kTableConversion) != 0) + ((*conversion & kFormatCMYKToRGB) != 0) +
                                 ((*conversion & kFormatBitmapToRGB) != 0) + ((*conversion & kFormatLabToRGB) != 0);
    return groups <= 1;
}

bool ConversionFits(const DocumentState& document, const PixelDescription& converted,
                    std::uint32_t conversion) noexcept {
    // Lab colours mean nothing to a sink until they are converted.
    const bool lab = (conversion & kFormatLabToRGB) != 0;
    // The test works both ways: a Lab document without the conversion is refused, and so is the
    // conversion on a document of another mode.
    if (lab != (document.colorMode == kColorModeLab)) return false;
    if (lab && document.bitDepth != 8 && document.bitDepth != 16) return false;
    if (conversion == 0) return true;
    if (converted.pixelKind != kPixelKindRGB && converted.pixelKind != kPixelKindRGBA) return false;
    // Expanding indices needs the table itself, so it must be in place before the layout is
    // described.
    if ((conversion & kTableConversion) != 0) return document.colorTable != nullptr;
    if ((conversion & kFormatBitmapToRGB) != 0) return document.bitDepth == 1;
    return true;
}

SampleTarget Nowhere() noexcept { return {Placement::Skip, false, 0}; }

// A channel beyond the document's colour channels keeps its distance from them in the delivered pixel.
SampleTarget FurtherChannel(const DeliveredLayout& layout, std::int32_t channel, std::int32_t documentColors,
                            bool inverted) noexcept {
    // With one document colour expanded to three samples, channel 1 lands on sample 1 - 1 + 3 = 3,
    // the fourth of an RGBA pixel. The sum is made in 64 bits so that no channel number can
    // overflow it.
    const std::int64_t sample = static_cast<std::int64_t>(channel) - documentColors + layout.colorSamples;
    if (sample < 0 || sample >= layout.samples) return Nowhere();
    return {Placement::Store, inverted, static_cast<std::int32_t>(sample) * layout.sampleBytes,
            channel >= documentColors};
}

}  // namespace

ZelResult DescribeDelivery(const DocumentState& document, const PixelDescription& converted,
                           DeliveredLayout* layout) noexcept {
    if (!ReadableDepth(document.bitDepth)) return kZelErr_NotThisFormat;
    // The layout is built in a local and copied out only after the last check, so the caller's
    // layout is untouched on failure.
    DeliveredLayout d{};
    d.rows = converted.rows;
    d.columns = converted.columns;
    d.rowBytes = converted.rowBytes;
    d.samples = converted.samplesPerPixel;
    d.colorSamples = ColorSamplesOf(converted.pixelKind);
    d.packedBits = converted.pixelKind == kPixelKindBitmap;
    if (d.colorSamples == 0 || d.rows < 0 || d.columns < 0 || d.samples < 1) return kZelErr_InvalidArgument;
    if (!SingleConversion(document.formatFlags, &d.conversion)) return kZelErr_InvalidArgument;
    if (!ConversionFits(document, converted, d.conversion)) return kZelErr_InvalidArgument;

    std::int64_t rowBytes = 0;
    if (d.packedBits) {
        if (converted.bitsPerSample != 1 || d.samples != 1 || document.bitDepth != 1) return kZelErr_InvalidArgument;
        rowBytes = StoredRowBytes(1, d.columns);
    } else {
        const bool wide = converted.pixelKind == kPixelKindRGB16;
        if (converted.bitsPerSample != (wide ? 16 : 8)) return kZelErr_InvalidArgument;
        if (wide && document.bitDepth != 16) return kZelErr_InvalidArgument;
        d.sampleBytes = wide ? 2 : 1;
        d.step = d.samples * d.sampleBytes;
        // ConversionFits has let only depths 8 and 16 through for Lab, so this is 1 or 2.
        if ((d.conversion & kFormatLabToRGB) != 0) d.labSampleBytes = document.bitDepth / 8;
        rowBytes = static_cast<std::int64_t>(d.step) * d.columns;
    }
    // The row size must match exactly, with no padding: 100 RGB pixels of 8 bits need 300 bytes.
    // ClearRows depends on this when it steps from alpha to alpha across row ends.
    if (rowBytes != d.rowBytes) return kZelErr_InvalidArgument;
    *layout = d;
    return 0;
}

// The conversions are tested before the plain case because each changes how many document channels
// count as colours: 1 for bitmaps and tables, 4 for CMYK. Without one, document and delivered
// colours are equal in number and each channel keeps its own index.
SampleTarget ColorChannelTarget(const DeliveredLayout& layout, std::int32_t channel) noexcept {
    if (channel < 0) return Nowhere();
    if (layout.packedBits) return channel == 0 ? SampleTarget{Placement::CopyBits, false, 0} : Nowhere();
    if ((layout.conversion & kFormatBitmapToRGB) != 0) {
        return channel == 0 ? SampleTarget{Placement::ExpandBitmap, false, 0} : FurtherChannel(layout, channel, 1, false);
    }
    if ((layout.conversion & kTableConversion) != 0) {
        return channel == 0 ? SampleTarget{Placement::ExpandTable, false, 0} : FurtherChannel(layout, channel, 1, false);
    }
    if ((layout.conversion & kFormatCMYKToRGB) != 0) {
        // Decoded CMYK samples are ink amounts, each taken off the white the block starts from, so
        // the result does not depend on the order of the channels. Further channels get their
        // stored values back.
        if (channel < 3) return {Placement::SubtractInk, false, channel};
        if (channel == 3) return {Placement::SubtractBlack, false, 0};
        // Channel 4 becomes sample 4 - 4 + 3 = 3, the one right after red, green and blue.
        return FurtherChannel(layout, channel, 4, true);
    }
    // 16-bit Lab channels get offsets 0, 2 and 4, two bytes a sample, although the delivered RGB
    // samples have one byte. 8-bit Lab falls through and is stored at its own index.
    if (layout.labSampleBytes == 2 && channel < 3) return {Placement::StageLab, false, 2 * channel};
    return FurtherChannel(layout, channel, layout.colorSamples, false);
}

// Drops only the channels at the end that have no place: 5 channels into a 3-sample RGB pixel give
// 3. A skipped channel before a placed one would still be counted.
std::int32_t CompositeChannelsRead(const DeliveredLayout& layout, std::int32_t channels) noexcept {
    while (channels > 0 && ColorChannelTarget(layout, channels - 1).placement == Placement::Skip) --channels;
    return channels;
}

SampleTarget AlphaChannelTarget(const DeliveredLayout& layout, bool multiply, bool inverted) noexcept {
    if (!layout.HasAlpha()) return Nowhere();
    // In CMYK turned into RGB the decoded (inverted) samples are reversed, as for further channels.
    const bool reversed = (layout.conversion & kFormatCMYKToRGB) != 0;
    // The two inversions cancel out: samples are inverted when exactly one of the request and the
    // CMYK conversion asks for it. The offset is that of the pixel's last sample, 3 for 8-bit
    // RGBA.
    return {multiply ? Placement::Multiply : Placement::Store, inverted != reversed,
            (layout.samples - 1) * layout.sampleBytes, true};
}

// Clears rows from `first` up to but not including `end`, so separate bands can be cleared
// independently of each other.
void ClearRows(const DeliveredLayout& layout, std::uint8_t* block, std::int32_t first, std::int32_t end) noexcept {
    if (first >= end) return;
    std::uint8_t* const start = block + static_cast<std::size_t>(first) * static_cast<std::size_t>(layout.rowBytes);
    const std::size_t bytes = static_cast<std::size_t>(end - first) * static_cast<std::size_t>(layout.rowBytes);
    // CMYK turned into RGB starts from white and opaque: no ink yet.
    const bool white = (layout.conversion & kFormatCMYKToRGB) != 0;
    std::memset(start, white ? 0xFF : 0, bytes);
    // The white fill has already set any alpha to 0xFF; otherwise the zero fill left alpha
    // transparent, and it is made opaque below.
    if (white || !layout.HasAlpha() || layout.packedBits) return;
    const auto step = static_cast<std::size_t>(layout.step);
    std::uint8_t* alpha = start + static_cast<std::size_t>(layout.samples - 1) * layout.sampleBytes;
    std::uint8_t* const stop = start + bytes;
    if (layout.sampleBytes == 1) {
        const std::uint8_t opaque = 0xFF;
        const std::int32_t pixels = (end - first) * layout.columns;
        // The result is taken as the number of pixels already filled, and alpha moves past them so
        // that the byte loop finishes the rest.
        alpha += static_cast<std::size_t>(StoreWide(start, layout.step, layout.samples - 1, &opaque, 0, pixels, false)) * step;
        for (; alpha < stop; alpha += step) *alpha = 0xFF;
    } else {
        // Both bytes of a 16-bit alpha are 0xFF, so the byte order makes no difference.
        for (; alpha < stop; alpha += step) alpha[0] = alpha[1] = 0xFF;
    }
}

}  // namespace imbrel
