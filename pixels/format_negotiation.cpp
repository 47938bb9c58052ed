// The pixel layout offered to the sink for the document's colour mode, depth and channel count.
#include "pixels/format_negotiation.h"

#include <cmath>
#include <limits>

#include "document/color_modes.h"
#include "pixels/color_tables.h"
#include "pixels/row_bytes.h"

namespace imbrel {
namespace {

constexpr std::int32_t kNoAlpha = -1;

// What the sink is offered: the layout's kind and code and the AlphaDescription's announcement.
struct Offer {
    std::int32_t pixelKind;
    std::int16_t layoutCode;
    std::int32_t targetKind;
    std::int32_t alphaMode;  // kNoAlpha: hasAlpha 0, alphaMode and alphaReserved kept
};

void ApplyOffer(PixelLayout& layout, const Offer& offer) noexcept {
    layout.pixels.pixelKind = offer.pixelKind;
    layout.layoutCode = offer.layoutCode;
    layout.alpha.targetKind = offer.targetKind;
    layout.alpha.hasAlpha = offer.alphaMode == kNoAlpha ? 0 : 1;
    if (offer.alphaMode == kNoAlpha) return;
    layout.alpha.alphaMode = offer.alphaMode;
    if (offer.alphaMode == 2) layout.alpha.alphaReserved = 0;
}

// The modes, depths and channel counts the decoders can deliver. Samples of 32 bits are
// floating-point light levels, which the decoders turn into bytes for grey and RGB images. Lab
// needs its three colour channels together to make a pixel's colour.
bool CanDeliver(std::int32_t colorMode, std::int16_t depth, std::int16_t channels) noexcept {
    if (depth == 32) {
        return colorMode == kColorModeGreyscale || colorMode == kColorModeDuotone || colorMode == kColorModeRGB;
    }
    if (depth < 1 || (depth > 8 && depth != 16)) return false;
    switch (colorMode) {
    case kColorModeBitmap: return depth == 1;
    case kColorModeGreyscale:
    case kColorModeDuotone: return true;
    case kColorModeIndexed: return depth == 8 && channels >= 1;
    case kColorModeRGB: return depth == 8 || (depth == 16 && channels >= 3);
    case kColorModeCMYK: return depth == 8 || depth == 16;
    case kColorModeLab: return (depth == 8 || depth == 16) && channels >= 3;
    default: return false;
    }
}

// The selected layer's record, or none for the composite; an index the parse no longer has selects nothing.
const LayerRecord* SelectedLayer(const DocumentState& document) noexcept {
    const std::int32_t index = document.selectedLayer;
    if (index < 0 || index >= document.layerCount || document.layers == nullptr) return nullptr;
    return &document.layers[index];
}

bool HasTransparencyChannel(const LayerRecord& layer) noexcept {
    const int stored = layer.channelCount < kMaxStoredChannels ? layer.channelCount : kMaxStoredChannels;
    for (int i = 0; i < stored; ++i) {
        if (layer.channelIds[i] == kTransparencyChannelId) return true;
    }
    return false;
}

// The samples a grey selection delivers: a layer's user mask is composited into the alpha sample,
// so it adds that sample only when no transparency channel brings it.
std::int16_t GreySamples(const DocumentState& document, std::int16_t channels) noexcept {
    const LayerRecord* layer = SelectedLayer(document);
    if (layer == nullptr || layer->hasUserMask == 0 || HasTransparencyChannel(*layer)) return channels;
    return channels < std::numeric_limits<std::int16_t>::max() ? static_cast<std::int16_t>(channels + 1) : channels;
}

// The document's channels for the composite; for a layer its channel entries of the pixel and its
// user mask, which CMYK counts towards its alpha announcement.
std::int32_t SelectionChannelCount(const DocumentState& document) noexcept {
    const LayerRecord* layer = SelectedLayer(document);
    return layer != nullptr ? layer->colorChannelCount + layer->hasUserMask : document.channelCount;
}

bool TransparencyProtected(const DocumentState& document) noexcept {
    const LayerRecord* layer = SelectedLayer(document);
    return layer != nullptr && layer->transparencyProtected != 0;
}

// The document's resolution truncated toward zero, held inside the int32 range.
std::int32_t WholeResolution(double resolution) noexcept {
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    if (std::isnan(resolution)) return 0;
    if (resolution >= kHighest) return std::numeric_limits<std::int32_t>::max();
    if (resolution <= kLowest) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(resolution);
}

// Indexed-style offer shared by greyscale and indexed colour: one index, or an index and further samples.
Offer IndexedOffer(const DocumentState& document, std::int16_t channels) noexcept {
    if (channels < 2) return {kPixelKindIndexed, 2, kPixelKindIndexed, kNoAlpha};
    if (TransparencyProtected(document)) return {kPixelKindIndexedAlpha, 4, kPixelKindIndexedAlpha, 2};
    return {kPixelKindIndexedAlpha, 2, kPixelKindIndexed, kNoAlpha};
}

// 32-bit documents are described as the same document of 8 bits, as which they are delivered;
// Lab documents as the same document in RGB of 8 bits.
std::int16_t DescribedDepth(const DocumentState& document) noexcept {
    return document.bitDepth == 32 || document.colorMode == kColorModeLab ? 8 : document.bitDepth;
}

ZelResult NegotiateGrey(DocumentState& document, PixelLayout& layout, std::int16_t channels) noexcept {
    const std::int32_t entries = document.bitDepth < 8 ? (1 << document.bitDepth) : 256;
    layout.pixels.pixelKind = kPixelKindIndexed;
    layout.pixels.colorCount = entries;
    const ZelResult result = BuildGreyRamp(document, layout.pixels, entries);
    if (result != 0) return result;
    if (channels < 2) layout.pixels.samplesPerPixel = 1;
    ApplyOffer(layout, IndexedOffer(document, channels));
    return 0;
}

ZelResult NegotiateIndexed(DocumentState& document, PixelLayout& layout, std::int16_t channels) noexcept {
    ApplyOffer(layout, IndexedOffer(document, channels));
    return WidenIndexedTable(document, layout.pixels);
}

Offer RGBOffer(std::int16_t depth, std::int16_t channels) noexcept {
    if (depth == 16) {
        if (channels == 3) return {kPixelKindRGB16, 2, kPixelKindRGB16, kNoAlpha};
        return {kPixelKindRGB16, 3, kPixelKindRGB16, 0};
    }
    if (channels > 3) return {kPixelKindRGBA, 2, kPixelKindRGBA, kNoAlpha};
    return {kPixelKindRGB, 1, kPixelKindRGB, kNoAlpha};
}

Offer CMYKOffer(const DocumentState& document) noexcept {
    if (SelectionChannelCount(document) > 4) return {kPixelKindCMYK, 3, kPixelKindCMYK, 0};
    return {kPixelKindCMYK, 2, kPixelKindCMYK, kNoAlpha};
}

}  // namespace

ZelResult NegotiateFormat(DocumentState& document, PixelLayout& layout, std::int16_t channels,
                          std::int32_t columns, std::int32_t rows) noexcept {
    // A negative size is never announced: a sink would take it for the size of its buffers.
    if (rows < 0 || columns < 0) return kZelErr_NoMemory;
    if (document.colorMode == kColorModeGreyscale || document.colorMode == kColorModeDuotone)
        channels = GreySamples(document, channels);
    std::int32_t rowBytes = 0;
    if (!RowBytesFit(channels, columns, 1, &rowBytes)) return kZelErr_NoMemory;

    PixelDescription& pixels = layout.pixels;
    pixels.rows = rows;
    pixels.columns = columns;
    pixels.horizontalResolution = WholeResolution(document.resolution);
    pixels.verticalResolution = pixels.horizontalResolution;
    pixels.rowBytes = rowBytes;
    pixels.samplesPerPixel = channels;
    pixels.bitsPerSample = DescribedDepth(document);
    pixels.reserved16 = -1;
    pixels.colorCount = 0;
    pixels.colorTableSize = 256;

    if (!CanDeliver(document.colorMode, document.bitDepth, channels)) return kZelErr_NotThisFormat;
    switch (document.colorMode) {
    case kColorModeBitmap:
        pixels.samplesPerPixel = 1;
        pixels.bitsPerSample = 1;
        ApplyOffer(layout, {kPixelKindBitmap, 2, kPixelKindIndexed, kNoAlpha});
        return 0;
    case kColorModeGreyscale:
    case kColorModeDuotone: return NegotiateGrey(document, layout, channels);
    case kColorModeIndexed: return NegotiateIndexed(document, layout, channels);
    case kColorModeRGB:
    case kColorModeLab: ApplyOffer(layout, RGBOffer(DescribedDepth(document), channels)); return 0;
    default: ApplyOffer(layout, CMYKOffer(document)); return 0;  // CMYK, the last mode CanDeliver accepts
    }
}

}  // namespace imbrel
