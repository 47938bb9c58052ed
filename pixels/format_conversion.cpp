// Rewrites a negotiated layout for the kind the sink asked for, and picks the decoders' conversions.
#include "document/color_modes.h"
#include "pixels/color_tables.h"
#include "pixels/format_flags.h"
#include "pixels/format_negotiation.h"
#include "pixels/row_bytes.h"

namespace imbrel {
namespace {

constexpr std::int16_t kKeep = 0;

// One conversion the decoders can make: from a negotiated kind to the kind the sink asked for.
struct Conversion {
    std::int32_t target;
    std::int32_t from;
    std::int16_t samplesPerPixel;  // kKeep: as negotiated
    std::uint32_t flags;
    bool twoColorTable;  // the bitmap's black and white become a colour table
};

constexpr Conversion kConversions[] = {
    {kPixelKindRGB, kPixelKindRGBA, 3, kFormatDropSurplusChannels, false},
    {kPixelKindRGB, kPixelKindIndexed, 3, kFormatTableToRGB, false},
    {kPixelKindRGB, kPixelKindIndexedAlpha, 3, kFormatTableToRGB | kFormatDropSurplusChannels, false},
    {kPixelKindRGB, kPixelKindCMYK, 3, kFormatCMYKToRGB, false},
    {kPixelKindRGB, kPixelKindRGB16, 3, kFormatSample16To8 | kFormatDropSurplusChannels, false},
    {kPixelKindRGB, kPixelKindBitmap, 3, kFormatBitmapToRGB, false},
    {kPixelKindRGBA, kPixelKindIndexedAlpha, 4, kFormatTableToRGBA, false},
    {kPixelKindRGBA, kPixelKindCMYK, 4, kFormatCMYKToRGB, false},
    {kPixelKindRGBA, kPixelKindRGB16, 4, kFormatSample16To8, false},
    {kPixelKindIndexed, kPixelKindIndexedAlpha, 1, kFormatDropSurplusChannels, false},
    {kPixelKindIndexed, kPixelKindBitmap, kKeep, 0, true},
};

const Conversion* FindConversion(std::int32_t target, std::int32_t from) noexcept {
    for (const Conversion& conversion : kConversions) {
        if (conversion.target == target && conversion.from == from) return &conversion;
    }
    return nullptr;
}

// Sets bitsPerSample and rowBytes for the samples the decoders deliver in the final kind.
ZelResult DeliveredSampleSize(DocumentState& document, PixelDescription& pixels) noexcept {
    if (pixels.pixelKind == kPixelKindBitmap) {
        pixels.bitsPerSample = 1;
        pixels.samplesPerPixel = 1;
        pixels.rowBytes = BitmapRowBytes(pixels.columns);
        return 0;
    }
    if (pixels.pixelKind == kPixelKindRGB16) {
        pixels.bitsPerSample = 16;
        return RowBytesFit(pixels.samplesPerPixel, pixels.columns, 2, &pixels.rowBytes) ? 0 : kZelErr_NoMemory;
    }
    pixels.bitsPerSample = 8;
    if (document.bitDepth == 16) document.formatFlags |= kFormatSample16To8;
    return RowBytesFit(pixels.samplesPerPixel, pixels.columns, 1, &pixels.rowBytes) ? 0 : kZelErr_NoMemory;
}

}  // namespace

ZelResult ConvertFormat(DocumentState& document, std::int32_t targetKind, PixelDescription& pixels) noexcept {
    document.formatFlags = 0;
    const Conversion* conversion = FindConversion(targetKind, pixels.pixelKind);
    if (conversion != nullptr) {
        if (conversion->twoColorTable) {
            const ZelResult result = BuildTwoColorTable(document, pixels);
            if (result != 0) return result;
        }
        if (conversion->samplesPerPixel != kKeep) pixels.samplesPerPixel = conversion->samplesPerPixel;
        document.formatFlags |= conversion->flags;
        pixels.pixelKind = targetKind;
    }
    // Lab is offered as RGB, and whatever the sink asks for, its colours arrive as sRGB.
    if (document.colorMode == kColorModeLab) document.formatFlags |= kFormatLabToRGB;
    // A kind the decoders cannot make leaves the layout as negotiated, which is what they deliver.
    return DeliveredSampleSize(document, pixels);
}

}  // namespace imbrel
