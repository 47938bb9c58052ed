// Synthetic planes for the benchmark documents, and the documents themselves.
#include "bench/bench_documents.h"

#include <algorithm>
#include <string>
#include <utility>

#include "tests/support/adjustment_blocks.h"

namespace bench {
namespace {

using docwriter::Bytes;
using docwriter::Plane;

// A small, fixed pseudo-random sequence, so every run measures the same bytes.
class Noise {
public:
    // A xorshift generator whose state is zero stays at zero. The + 1 keeps seed 0 from starting
    // there: its state begins at 1.
    explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    std::uint32_t state_;
};

std::uint32_t PhotoValue(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t rows,
                         std::uint32_t channel, Noise& noise) {
    // Halfway across and a quarter of the way down a 4000 x 3000 plane, x = 2000 gives 127 and y =
    // 750 gives 63, so the gradient is 190 / 2 = 95.
    const std::uint32_t gradient = (x * 255 / std::max(columns, 1u) + y * 255 / std::max(rows, 1u)) / 2;
    // Channel 2 lifts a gradient of 95 to 175, and the noise, 0 to 24 less 12, spreads it over 163
    // to 187. The sum is signed because near the dark corner it can fall below zero before the
    // clamp.
    const int value = static_cast<int>(gradient + channel * 40) + static_cast<int>(noise.Next() % 25) - 12;
    return static_cast<std::uint32_t>(std::clamp(value, 0, 255));
}

std::uint8_t FlatValue(std::uint32_t x, std::uint32_t y, std::uint32_t channel) {
    // Integer division gives every pixel of a 250 x 150 tile the same block number, and the
    // multiplication scatters neighbouring numbers over the byte range. In channel 0 the first
    // tile has block 0 and the one to its right block 131, which becomes 246.
    const std::uint32_t block = (x / 250) * 131 + (y / 150) * 71 + channel * 29;
    return static_cast<std::uint8_t>((block * 2654435761u) >> 24);
}

Plane Plane8(Content content, std::uint32_t columns, std::uint32_t rows, std::uint32_t channel) {
    Bytes samples(static_cast<std::size_t>(columns) * rows);
    // A generator made afresh from the channel number yields the same plane for the same
    // arguments, whatever was built before it.
    Noise noise(channel + 1);
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < columns; ++x, ++i) {
            samples[i] = content == Content::Photo
                             ? static_cast<std::uint8_t>(PhotoValue(x, y, columns, rows, channel, noise))
                             : FlatValue(x, y, channel);
        }
    }
    return Plane(std::move(samples));
}

// A photo's colour differences are moderate: a* or b* samples around neutral (128).
Plane ChromaPlane(std::uint32_t columns, std::uint32_t rows, std::uint32_t channel) {
    Bytes samples(static_cast<std::size_t>(columns) * rows);
    Noise noise(channel + 1);
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < columns; ++x, ++i) {
            // PhotoValue stays within 0 to 255, so a quarter of it is 0 to 63 and the sample lies
            // between 96 and 159.
            samples[i] = static_cast<std::uint8_t>(96 + PhotoValue(x, y, columns, rows, channel, noise) / 4);
        }
    }
    return Plane(std::move(samples));
}

Plane Plane16(std::uint32_t columns, std::uint32_t rows, std::uint32_t channel) {
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(columns) * rows);
    Noise noise(channel + 1);
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < columns; ++x, ++i) {
            const std::uint32_t high = PhotoValue(x, y, columns, rows, channel, noise);
            // The photo value fills the high byte and a second draw the low one: a high byte of
            // 175 gives samples from 44800 to 45055.
            samples[i] = static_cast<std::uint16_t>(high << 8 | (noise.Next() & 0xFF));
        }
    }
    return Plane(std::move(samples));
}

}  // namespace

Bytes RgbComposite(Content content, std::uint16_t compression) {
    docwriter::Document doc = docwriter::Rgb8(kColumns, kRows);
    for (std::uint32_t c = 0; c < 3; ++c) doc.composite.planes.push_back(Plane8(content, kColumns, kRows, c));
    doc.composite.compression = compression;
    return doc.bytes();
}

Bytes GreyPacked() {
    docwriter::Document doc = docwriter::Grey(kColumns, kRows);
    doc.composite.planes.push_back(Plane8(Content::Photo, kColumns, kRows, 0));
    doc.composite.compression = docwriter::Packed;
    return doc.bytes();
}

Bytes CmykFiveChannels() {
    docwriter::Document doc = docwriter::Cmyk8(kColumns, kRows);
    // CMYK takes four planes; the fifth is an extra channel that an importer has to tell apart
    // from the inks.
    for (std::uint32_t c = 0; c < 5; ++c) doc.composite.planes.push_back(Plane8(Content::Photo, kColumns, kRows, c));
    doc.composite.compression = docwriter::Packed;
    return doc.bytes();
}

Bytes Rgb16Composite() {
    docwriter::Document doc = docwriter::Rgb16(kColumns, kRows);
    for (std::uint32_t c = 0; c < 3; ++c) doc.composite.planes.push_back(Plane16(kColumns, kRows, c));
    return doc.bytes();
}

Bytes LabComposite() {
    docwriter::Document doc = docwriter::Lab(kColumns, kRows);
    doc.composite.planes.push_back(Plane8(Content::Photo, kColumns, kRows, 0));
    // Plane 0 is the lightness pushed above, so the colour planes start at 1. The order of the
    // pushes is the order of the channels.
    for (std::uint32_t c = 1; c < 3; ++c) doc.composite.planes.push_back(ChromaPlane(kColumns, kRows, c));
    doc.composite.compression = docwriter::Packed;
    return doc.bytes();
}

Bytes MaskedLayer() {
    // The sides are top, left, bottom, right: 2500 - 500 makes 2000 rows and 3400 - 400 makes 3000
    // columns.
    constexpr docwriter::Rect kBounds{500, 400, 2500, 3400};
    // The mask starts 200 rows above the layer and ends 300 columns to its right, yet leaves the
    // layer's first 500 columns and last 300 rows uncovered. The default colour matters there.
    constexpr docwriter::Rect kMask{300, 900, 2200, 3700};
    docwriter::Document doc = docwriter::Rgb8(kColumns, kRows);
    const auto columns = static_cast<std::uint32_t>(kBounds.Width());
    const auto rows = static_cast<std::uint32_t>(kBounds.Height());
    docwriter::Layer& layer = doc.addLayer(kBounds).name("Masked");
    // The first argument says which channel this is. The 3 only picks the pattern and noise, as 4
    // does for the mask, so that neither repeats a colour plane's.
    layer.channel(docwriter::Transparency, Plane8(Content::Photo, columns, rows, 3), docwriter::Packed);
    for (std::int16_t c = 0; c < 3; ++c) {
        layer.channel(c, Plane8(Content::Photo, columns, rows, static_cast<std::uint32_t>(c)), docwriter::Packed);
    }
    const Plane mask = Plane8(Content::Photo, static_cast<std::uint32_t>(kMask.Width()),
                              static_cast<std::uint32_t>(kMask.Height()), 4);
    layer.userMask(kMask, mask, docwriter::Packed).inverted().defaultColor(40);
    return doc.bytes();
}

Bytes Rgb16ZipLayer() {
    docwriter::Document doc = docwriter::Rgb16(kColumns, kRows);
    doc.layersInBlock("Ly16");
    docwriter::Layer& layer = doc.addLayer({0, 0, static_cast<std::int32_t>(kRows), static_cast<std::int32_t>(kColumns)});
    layer.channel(docwriter::Transparency, Plane16(kColumns, kRows, 3), docwriter::ZipPredicted);
    for (std::int16_t c = 0; c < 3; ++c) {
        layer.channel(c, Plane16(kColumns, kRows, static_cast<std::uint32_t>(c)), docwriter::ZipPredicted);
    }
    return doc.bytes();
}

namespace {

// Returns the document rather than its bytes, so that AdjustedLayers can add layers on top before
// it is serialised.
docwriter::Document Stack(std::int32_t layers) {
    docwriter::Document doc = docwriter::Rgb8(kStackColumns, kStackRows);
    // No composite planes are pushed either, so importing this document's composite means drawing
    // its layers.
    doc.versionInfo(false);
    const docwriter::Rect whole{0, 0, static_cast<std::int32_t>(kStackRows), static_cast<std::int32_t>(kStackColumns)};
    // The bound is inclusive: 8 makes nine layers, the opaque one at index 0 and those with
    // transparency at 1 to 8. ComposeAgainstLayers selects layers by these indices.
    for (std::int32_t k = 0; k <= layers; ++k) {
        docwriter::Layer& layer = doc.addLayer(whole).name("Layer " + std::to_string(k));
        const auto seed = static_cast<std::uint32_t>(4 * k);
        // Leaving out the transparency channel is what makes the bottom layer opaque.
        if (k > 0) layer.channel(docwriter::Transparency, Plane8(Content::Photo, kStackColumns, kStackRows, seed + 3), docwriter::Packed);
        for (std::int16_t c = 0; c < 3; ++c) {
            layer.channel(c, Plane8(Content::Photo, kStackColumns, kStackRows, seed + static_cast<std::uint32_t>(c)),
                          docwriter::Packed);
        }
    }
    return doc;
}

}  // namespace

Bytes StackedLayers(std::int32_t layers) { return Stack(layers).bytes(); }

Bytes AdjustedLayers(std::int32_t layers) {
    docwriter::Document doc = Stack(layers);
    const docwriter::CurvesBlock curves = docwriter::CompositeAndFirstChannelCurves();
    docwriter::LevelsBlock levels;
    levels.records[0] = {10, 240, 0, 255, 90};
    docwriter::ExposureBlock exposure;
    exposure.exposure = 0.4f;
    docwriter::HueBlock hue;
    hue.hue = 40;
    const std::pair<const char*, Bytes> blocks[] = {
        {"Acrv", curves.data()}, {"Alev", levels.data()}, {"Aexp", exposure.data()}, {"Ahue", hue.data()}};
    // Adjustment layers have an empty rectangle and no channels, only their block. They go on in
    // array order, curves first, and the key doubles as the layer's name.
    for (const auto& [key, data] : blocks) doc.addLayer({0, 0, 0, 0}).name(key).block(key, data);
    return doc.bytes();
}

Bytes ManySmallLayers(std::int32_t count) {
    constexpr std::uint32_t kSide = 256;
    constexpr std::int32_t kLayerSide = 16;
    docwriter::Document doc = docwriter::Rgb8(kSide, kSide);
    for (std::uint32_t c = 0; c < 3; ++c) doc.composite.planes.push_back(Plane8(Content::Flat, kSide, kSide, c));
    doc.composite.compression = docwriter::Packed;
    doc.resolution(300.0).guide(1600, 0).guide(3200, 1);
    for (std::int32_t i = 0; i < count; ++i) {
        // The remainder by 256 - 16 = 240 keeps each layer inside the canvas: layer 40 lands at
        // 280 % 240 = 40 down and 520 % 240 = 40 across. Positions repeat after 240 layers, so
        // layer 240 covers layer 0.
        const std::int32_t top = (i * 7) % (kSide - kLayerSide);
        const std::int32_t left = (i * 13) % (kSide - kLayerSide);
        docwriter::Layer& layer = doc.addLayer({top, left, top + kLayerSide, left + kLayerSide});
        layer.name("Layer " + std::to_string(i)).blendingRanges(Bytes(40, 0xFF));
        // A 16 x 16 plane fits in one tile of FlatValue, so the transparency is uniform: block 3 *
        // 29 = 87 becomes 196 everywhere.
        layer.channel(docwriter::Transparency, Plane8(Content::Flat, kLayerSide, kLayerSide, 3), docwriter::Packed);
        for (std::int16_t c = 0; c < 3; ++c) {
            layer.channel(c, Plane8(Content::Photo, kLayerSide, kLayerSide, static_cast<std::uint32_t>(c)),
                          docwriter::Packed);
        }
    }
    return doc.bytes();
}

}  // namespace bench
