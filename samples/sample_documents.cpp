// What the bundled samples hold: simple shapes whose pixels can be worked out by hand.
#include "samples/sample_documents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string_view>

#include "tests/support/adjustment_blocks.h"

namespace samples {

namespace {

using docwriter::Bytes;
using docwriter::Packed;
using docwriter::Plane;
using docwriter::Rect;

using Colour = std::array<std::uint8_t, 3>;  // red, green, blue

constexpr std::uint32_t kSampleWidth = 64;
constexpr std::uint32_t kSampleHeight = 48;

// A plane of the rectangle's size with the value of f at each document position (x, y).
template <class Sample>
Plane Sampled(const Rect& r, const std::function<Sample(std::int32_t, std::int32_t)>& f) {
    std::vector<Sample> samples;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        for (std::int32_t x = r.left; x < r.right; ++x) samples.push_back(f(x, y));
    }
    return Plane(samples);
}

Plane Fill(const Rect& r, const std::function<std::uint8_t(std::int32_t, std::int32_t)>& f) {
    return Sampled<std::uint8_t>(r, f);
}

Plane Constant(const Rect& r, std::uint8_t value) {
    return Fill(r, [value](std::int32_t, std::int32_t) { return value; });
}

std::uint8_t Clamp(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// A disc of full opacity with a soft edge two pixels wide.
std::uint8_t DiscAlpha(std::int32_t x, std::int32_t y, double cx, double cy, double radius) {
    const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    return Clamp((radius - distance) / 2.0 * 255.0);
}

// The stored composite: the visible layers over white, as an authoring application would save it.
// Each layer is given as colour and coverage at every document pixel.
struct Coverage {
    std::function<std::uint8_t(std::int32_t, std::int32_t, int)> colour;
    std::function<double(std::int32_t, std::int32_t)> alpha;
};

std::vector<Plane> Flatten(const std::vector<Coverage>& layers) {
    const Rect whole{0, 0, static_cast<std::int32_t>(kSampleHeight), static_cast<std::int32_t>(kSampleWidth)};
    std::vector<Plane> planes;
    for (int c = 0; c < 3; ++c) {
        planes.push_back(Fill(whole, [&](std::int32_t x, std::int32_t y) {
            double value = 255;
            for (const Coverage& layer : layers) {
                const double a = layer.alpha(x, y);
                value = value * (1 - a) + layer.colour(x, y, c) * a;
            }
            return Clamp(value);
        }));
    }
    return planes;
}

docwriter::Document MainSample() {
    docwriter::Document doc = docwriter::Rgb8(kSampleWidth, kSampleHeight);
    doc.resolution(72.0);
    doc.guide(32 * 32, 0);        // vertical at 32 px
    doc.guide(24 * 32, 1);        // horizontal at 24 px
    doc.guide(10 * 32 + 16, 0);   // vertical at 10.5 px

    // 0: a background gradient, no transparency, with blending ranges.
    const Rect all{0, 0, 48, 64};
    const auto gradient = [](std::int32_t x, std::int32_t y, int c) -> std::uint8_t {
        return c == 0 ? static_cast<std::uint8_t>(x * 4) : c == 1 ? static_cast<std::uint8_t>(y * 5) : 160;
    };
    docwriter::Layer& background = doc.addLayer(all).name("Background");
    for (int c = 0; c < 3; ++c) {
        background.channel(static_cast<std::int16_t>(c),
                           Fill(all, [&](std::int32_t x, std::int32_t y) { return gradient(x, y, c); }), Packed);
    }
    background.blendingRanges(Bytes{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255});

    // 1: a red disc with soft transparent edges.
    const Rect discRect{8, 8, 40, 40};
    const Colour red = {220, 40, 40};
    const auto discAlpha = [](std::int32_t x, std::int32_t y) { return DiscAlpha(x, y, 24, 24, 15); };
    doc.addLayer(discRect)
        .name("Disc")
        .channel(docwriter::Transparency, Fill(discRect, discAlpha), Packed)
        .channel(0, Constant(discRect, red[0]), Packed)
        .channel(1, Constant(discRect, red[1]), Packed)
        .channel(2, Constant(discRect, red[2]), Packed);

    // 2: a yellow bar seen through a user mask that is offset inside the layer, grey outside it.
    const Rect barRect{4, 24, 44, 60};
    const Rect offsetMask{12, 30, 36, 54};
    const Colour yellow = {250, 210, 30};
    const auto barMask = [](std::int32_t x, std::int32_t) {
        return static_cast<std::uint8_t>(std::min(255, (x - 30) * 11));
    };
    docwriter::Layer& bar = doc.addLayer(barRect).name("Offset mask");
    bar.channel(docwriter::Transparency, Constant(barRect, 255), Packed)
        .channel(0, Constant(barRect, yellow[0]), Packed)
        .channel(1, Constant(barRect, yellow[1]), Packed)
        .channel(2, Constant(barRect, yellow[2]), Packed);
    bar.userMask(offsetMask, Fill(offsetMask, barMask), Packed).defaultColor(64);

    // 3: a green square behind an inverted mask: a circle cut out of it.
    const Rect squareRect{26, 2, 46, 22};
    const Colour green = {30, 170, 60};
    const auto holeMask = [](std::int32_t x, std::int32_t y) { return DiscAlpha(x, y, 12, 36, 6); };
    docwriter::Layer& square = doc.addLayer(squareRect).name("Inverted mask");
    square.channel(docwriter::Transparency, Constant(squareRect, 255), Packed)
        .channel(0, Constant(squareRect, green[0]), Packed)
        .channel(1, Constant(squareRect, green[1]), Packed)
        .channel(2, Constant(squareRect, green[2]), Packed);
    square.userMask(squareRect, Fill(squareRect, holeMask), Packed).inverted();

    // 4: hidden, so the composite does not show it.
    const Rect hiddenRect{2, 44, 14, 62};
    doc.addLayer(hiddenRect)
        .name("Hidden")
        .hidden()
        .channel(0, Constant(hiddenRect, 0))
        .channel(1, Constant(hiddenRect, 0))
        .channel(2, Constant(hiddenRect, 255));

    // 5: stripes clipped to the disc below them, at half opacity.
    const Rect stripeRect{0, 0, 48, 64};
    const auto stripe = [](std::int32_t x, std::int32_t) -> std::uint8_t { return (x / 4) % 2 == 0 ? 255 : 0; };
    doc.addLayer(stripeRect)
        .name("Clipped stripes")
        .clipping(1)
        .opacity(128)
        .channel(docwriter::Transparency, Fill(stripeRect, stripe), Packed)
        .channel(0, Constant(stripeRect, 255), Packed)
        .channel(1, Constant(stripeRect, 255), Packed)
        .channel(2, Constant(stripeRect, 255), Packed);

    const auto inside = [](const Rect& r, std::int32_t x, std::int32_t y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    doc.composite.planes = Flatten({
        {gradient, [](std::int32_t, std::int32_t) { return 1.0; }},
        {[&](std::int32_t, std::int32_t, int c) { return red[c]; },
         [&](std::int32_t x, std::int32_t y) { return inside(discRect, x, y) ? discAlpha(x, y) / 255.0 : 0.0; }},
        {[&](std::int32_t, std::int32_t, int c) { return yellow[c]; },
         [&](std::int32_t x, std::int32_t y) {
             if (!inside(barRect, x, y)) return 0.0;
             return inside(offsetMask, x, y) ? barMask(x, y) / 255.0 : 64 / 255.0;
         }},
        {[&](std::int32_t, std::int32_t, int c) { return green[c]; },
         [&](std::int32_t x, std::int32_t y) {
             return inside(squareRect, x, y) ? (255 - holeMask(x, y)) / 255.0 : 0.0;
         }},
        {[](std::int32_t, std::int32_t, int) -> std::uint8_t { return 255; },
         [&](std::int32_t x, std::int32_t y) {
             const double disc = inside(discRect, x, y) ? discAlpha(x, y) / 255.0 : 0.0;
             return stripe(x, y) / 255.0 * (128 / 255.0) * disc;
         }},
    });
    doc.composite.compression = Packed;
    return doc;
}

// A diagonal band, the same in every small sample, scaled to the sample's range.
std::uint16_t Band(std::int32_t x, std::int32_t y, std::uint16_t top) {
    return static_cast<std::uint16_t>(((x + y) % 8) * top / 7);
}

constexpr std::uint32_t kSmallWidth = 12;
constexpr std::uint32_t kSmallHeight = 8;
const Rect kSmallWhole{0, 0, static_cast<std::int32_t>(kSmallHeight), static_cast<std::int32_t>(kSmallWidth)};

Plane Small8(const std::function<std::uint8_t(std::int32_t, std::int32_t)>& f) { return Fill(kSmallWhole, f); }
Plane Small16(const std::function<std::uint16_t(std::int32_t, std::int32_t)>& f) {
    return Sampled<std::uint16_t>(kSmallWhole, f);
}

docwriter::Document BitmapSample() {
    docwriter::Document doc = docwriter::Bitmap(kSmallWidth, kSmallHeight);
    doc.composite.planes = {Small8([](std::int32_t x, std::int32_t y) { return (x + y) % 3 == 0 ? 1 : 0; })};
    return doc;
}

docwriter::Document GreySample() {
    docwriter::Document doc = docwriter::Grey(kSmallWidth, kSmallHeight);
    doc.composite.planes = {Small8([](std::int32_t x, std::int32_t y) { return Band(x, y, 255); })};
    const Rect half{0, 0, static_cast<std::int32_t>(kSmallHeight), static_cast<std::int32_t>(kSmallWidth / 2)};
    doc.addLayer(half)
        .name("Grey with transparency")
        .channel(docwriter::Transparency, Fill(half, [](std::int32_t x, std::int32_t) {
                     return static_cast<std::uint8_t>(x * 50);
                 }))
        .channel(0, Fill(half, [](std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(Band(x, y, 255)); }));
    return doc;
}

docwriter::Document Grey16Sample() {
    docwriter::Document doc = docwriter::Grey(kSmallWidth, kSmallHeight, 16);
    doc.composite.planes = {Small16([](std::int32_t x, std::int32_t y) { return Band(x, y, 65535); })};
    return doc;
}

docwriter::Document IndexedSample() {
    docwriter::Document doc = docwriter::Indexed(kSmallWidth, kSmallHeight);
    Bytes red(256), green(256), blue(256);
    for (int j = 0; j < 256; ++j) {
        red[j] = static_cast<std::uint8_t>(j * 32);
        green[j] = static_cast<std::uint8_t>(255 - j * 32);
        blue[j] = static_cast<std::uint8_t>(j * 16);
    }
    doc.colorTable(red, green, blue);
    doc.composite.planes = {Small8([](std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(Band(x, y, 7)); })};
    return doc;
}

docwriter::Document Rgb16Sample() {
    docwriter::Document doc = docwriter::Rgb16(kSmallWidth, kSmallHeight);
    doc.composite.planes = {Small16([](std::int32_t x, std::int32_t) { return static_cast<std::uint16_t>(x * 5000); }),
                            Small16([](std::int32_t, std::int32_t y) { return static_cast<std::uint16_t>(y * 8000); }),
                            Small16([](std::int32_t x, std::int32_t y) { return Band(x, y, 65535); })};
    return doc;
}

docwriter::Document CmykSample() {
    docwriter::Document doc = docwriter::Cmyk8(kSmallWidth, kSmallHeight);
    // Stored as ink amounts inverted, as the format keeps CMYK: 255 is no ink.
    doc.composite.planes = {Small8([](std::int32_t x, std::int32_t) { return static_cast<std::uint8_t>(255 - x * 20); }),
                            Small8([](std::int32_t, std::int32_t y) { return static_cast<std::uint8_t>(255 - y * 30); }),
                            Small8([](std::int32_t, std::int32_t) { return std::uint8_t{255}; }),
                            Small8([](std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(255 - Band(x, y, 100)); })};
    return doc;
}

docwriter::Document DuotoneSample() {
    docwriter::Document doc = docwriter::Duotone(kSmallWidth, kSmallHeight);
    doc.composite.planes = {Small8([](std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(255 - Band(x, y, 255)); })};
    return doc;
}

// Layered documents of 16 and 32 bits as today's editors write them: the layers in the layer block
// after another tagged block, channels compressed with zip and prediction, a layer with a pixel
// mask and a second mask, and an empty layer stored with its bottom above its top.
constexpr std::uint32_t kLayeredWidth = 24;
constexpr std::uint32_t kLayeredHeight = 16;
const Rect kLayeredWhole{0, 0, static_cast<std::int32_t>(kLayeredHeight), static_cast<std::int32_t>(kLayeredWidth)};
const Rect kDiscRect{2, 4, 14, 16};
const Rect kDiscMask{2, 4, 14, 10};  // the left half of the disc's layer

// The disc's coverage, 0 to 1, with a soft edge.
double DiscCoverage(std::int32_t x, std::int32_t y) { return DiscAlpha(x, y, 10, 8, 5.5) / 255.0; }

// `level` gives the sample of a coverage from 0 to 1.
template <class Sample>
void AddLayers(docwriter::Document& doc, std::string_view layerBlockKey, const std::function<Sample(double)>& level,
               const std::function<Sample(std::int32_t, std::int32_t, int)>& backdrop, const Sample (&disc)[3]) {
    doc.taggedBlock("note", Bytes(8, 0));
    doc.layersInBlock(layerBlockKey);
    docwriter::Layer& back = doc.addLayer(kLayeredWhole).name("Backdrop");
    for (int c = 0; c < 3; ++c) {
        back.channel(static_cast<std::int16_t>(c),
                     Sampled<Sample>(kLayeredWhole, [&](std::int32_t x, std::int32_t y) { return backdrop(x, y, c); }),
                     docwriter::ZipPredicted);
    }
    docwriter::Layer& masked = doc.addLayer(kDiscRect).name("Masked disc");
    masked.channel(docwriter::Transparency,
                   Sampled<Sample>(kDiscRect, [&](std::int32_t x, std::int32_t y) { return level(DiscCoverage(x, y)); }),
                   docwriter::ZipPredicted);
    for (int c = 0; c < 3; ++c) {
        masked.channel(static_cast<std::int16_t>(c),
                       Sampled<Sample>(kDiscRect, [&](std::int32_t, std::int32_t) { return disc[c]; }), docwriter::Zip);
    }
    masked.userMask(kDiscMask, Sampled<Sample>(kDiscMask, [&](std::int32_t, std::int32_t) { return level(1.0); }),
                    docwriter::Zip)
        .defaultColor(0);
    // A second mask, as writers add for a vector mask: neither colour nor alpha.
    masked.channel(-3, Sampled<Sample>(kDiscRect, [&](std::int32_t, std::int32_t) { return level(0.0); }),
                   docwriter::ZipPredicted);
    docwriter::Layer& empty = doc.addLayer({0, 0, -1, 0}).name("Empty");
    for (std::int16_t id = -1; id < 3; ++id) empty.channel(id, Plane(), docwriter::Zip);
}

docwriter::Document Layered16Sample() {
    docwriter::Document doc = docwriter::Rgb16(kLayeredWidth, kLayeredHeight);
    const auto backdrop = [](std::int32_t x, std::int32_t y, int c) -> std::uint16_t {
        return static_cast<std::uint16_t>(c == 0 ? x * 2700 : c == 1 ? y * 4000 : 40000);
    };
    const std::uint16_t disc[3] = {60000, 12000, 3000};
    AddLayers<std::uint16_t>(
        doc, "Ly16", [](double v) { return static_cast<std::uint16_t>(std::lround(v * 65535)); }, backdrop, disc);
    for (int c = 0; c < 3; ++c) {
        doc.composite.planes.push_back(Sampled<std::uint16_t>(
            kLayeredWhole, [&](std::int32_t x, std::int32_t y) { return backdrop(x, y, c); }));
    }
    doc.composite.compression = Packed;
    return doc;
}

// Light levels of four kinds, whose bytes are 0, 124, 188 and 255 for colours.
constexpr float kLevels[4] = {0.0f, 0.2f, 0.5f, 1.0f};

docwriter::Document Layered32Sample() {
    docwriter::Document doc(docwriter::RgbMode, 32, kLayeredWidth, kLayeredHeight, 3);
    const auto backdrop = [](std::int32_t x, std::int32_t y, int c) {
        return kLevels[c == 0 ? (x / 6 + y / 4) % 4 : c == 1 ? (x / 6) % 4 : (y / 4) % 4];
    };
    const float disc[3] = {1.0f, 0.2f, 0.0f};
    AddLayers<float>(doc, "Ly32", [](double v) { return static_cast<float>(v); }, backdrop, disc);
    for (int c = 0; c < 3; ++c) {
        doc.composite.planes.push_back(
            Sampled<float>(kLayeredWhole, [&](std::int32_t x, std::int32_t y) { return backdrop(x, y, c); }));
    }
    return doc;
}

// Saved without a composite of its own (the stored one is white): a backdrop, a pass-through group
// holding a disc in multiply mode with stripes clipped to it, a hidden layer and a masked one.
docwriter::Document ComposedSample() {
    docwriter::Document doc = docwriter::Rgb8(kSmallWidth, kSmallHeight);
    doc.versionInfo(false);
    const Rect whole{0, 0, static_cast<std::int32_t>(kSmallHeight), static_cast<std::int32_t>(kSmallWidth)};
    doc.composite.planes = {Constant(whole, 255), Constant(whole, 255), Constant(whole, 255)};
    docwriter::Layer& backdrop = doc.addLayer(whole).name("Backdrop");
    for (int c = 0; c < 3; ++c) {
        backdrop.channel(static_cast<std::int16_t>(c), Fill(whole, [c](std::int32_t x, std::int32_t y) {
            return static_cast<std::uint8_t>(c == 0 ? 40 + x * 8 : c == 1 ? 60 + y * 12 : 200);
        }));
    }
    doc.groupEnd().name("</Group>");
    const Rect disc{1, 3, 7, 11};
    docwriter::Layer& multiplied = doc.addLayer(disc).name("Disc").blendMode("mul ");
    multiplied.channel(docwriter::Transparency, Fill(disc, [](std::int32_t x, std::int32_t y) {
        return DiscAlpha(x, y, 7.0, 4.0, 3.0);
    }));
    for (int c = 0; c < 3; ++c) multiplied.channel(static_cast<std::int16_t>(c), Constant(disc, c == 0 ? 250 : 90));
    docwriter::Layer& stripes = doc.addLayer(whole).name("Stripes").blendMode("scrn").clipping(1);
    for (int c = 0; c < 3; ++c) {
        stripes.channel(static_cast<std::int16_t>(c),
                        Fill(whole, [](std::int32_t x, std::int32_t) { return static_cast<std::uint8_t>(x % 4 < 2 ? 160 : 0); }));
    }
    doc.group("Group", "pass").opacity(200);
    docwriter::Layer& hidden = doc.addLayer(whole).name("Hidden").hidden();
    for (int c = 0; c < 3; ++c) hidden.channel(static_cast<std::int16_t>(c), Constant(whole, 0));
    docwriter::Layer& masked = doc.addLayer(whole).name("Masked").opacity(180);
    for (int c = 0; c < 3; ++c) masked.channel(static_cast<std::int16_t>(c), Constant(whole, c == 2 ? 20 : 230));
    masked.userMask({4, 0, 8, 6}, Fill({4, 0, 8, 6}, [](std::int32_t x, std::int32_t) {
                        return static_cast<std::uint8_t>(x * 50);
                    })).defaultColor(0);
    return doc;
}

// Saved without a composite of its own: a backdrop under three adjustment layers, one the composite
// applies exactly (curves), one only approximately (levels with a gamma above 1) and one it passes
// over (colour balance).
docwriter::Document AdjustedSample() {
    docwriter::Document doc = docwriter::Rgb8(kSmallWidth, kSmallHeight);
    doc.versionInfo(false);
    doc.composite.planes = {Constant(kSmallWhole, 255), Constant(kSmallWhole, 255), Constant(kSmallWhole, 255)};
    docwriter::Layer& backdrop = doc.addLayer(kSmallWhole).name("Backdrop");
    for (int c = 0; c < 3; ++c) {
        backdrop.channel(static_cast<std::int16_t>(c), Small8([c](std::int32_t x, std::int32_t y) {
            return static_cast<std::uint8_t>(c == 0 ? x * 20 : c == 1 ? y * 30 : 120);
        }));
    }
    docwriter::CurvesBlock curves;
    curves.lists = {{0, {{0, 0}, {180, 96}, {255, 255}}, std::nullopt}};
    doc.adjustmentLayer("Brighter", {{"Acrv", curves.data()}});
    docwriter::LevelsBlock levels;
    levels.records[3].gamma = 160;
    doc.adjustmentLayer("Bluer shadows", {{"Alev", levels.data()}}).opacity(200);
    doc.adjustmentLayer("Warmer", {{"Abal", Bytes(40, 0)}});
    return doc;
}

// A panorama wider than the first version's 30,000 pixels, so stored as a large document: bands of
// colour that pack into long runs, the layers in an "IMB8" layer block, one of them a strip at the
// far right seen through a user mask.
constexpr std::uint32_t kPanoramaWidth = 32000;
constexpr std::uint32_t kPanoramaHeight = 3;
const Rect kPanoramaWhole{0, 0, static_cast<std::int32_t>(kPanoramaHeight), static_cast<std::int32_t>(kPanoramaWidth)};
const Rect kStripRect{0, 26000, 3, 32000};
const Rect kStripMask{0, 28000, 3, 31000};

// 16-bit samples whose two bytes are equal, so that bands of them pack into runs: 32 bands across.
std::uint16_t PanoramaSample(std::int32_t x, int c) {
    const int band = x / 1000;
    const int levels[3] = {band * 6, 240 - band * 5, (band % 4) * 60};
    return static_cast<std::uint16_t>(levels[c] * 257);
}

docwriter::Document PanoramaSample() {
    docwriter::Document doc = docwriter::Rgb16(kPanoramaWidth, kPanoramaHeight);
    doc.version(docwriter::LargeVersion);
    doc.layersInBlock("Ly16");
    auto sampled = [](const Rect& r, const std::function<std::uint16_t(std::int32_t, std::int32_t)>& f) {
        return Sampled<std::uint16_t>(r, f);
    };
    docwriter::Layer& sky = doc.addLayer(kPanoramaWhole).name("Panorama");
    for (int c = 0; c < 3; ++c) {
        sky.channel(static_cast<std::int16_t>(c),
                    sampled(kPanoramaWhole, [c](std::int32_t x, std::int32_t) { return PanoramaSample(x, c); }),
                    docwriter::ZipPredicted);
    }
    const std::uint16_t strip[3] = {65535, 52428, 0};
    docwriter::Layer& layer = doc.addLayer(kStripRect).name("Masked strip");
    layer.channel(docwriter::Transparency, sampled(kStripRect, [](std::int32_t, std::int32_t) { return 65535; }),
                  docwriter::Zip);
    for (int c = 0; c < 3; ++c) {
        layer.channel(static_cast<std::int16_t>(c),
                      sampled(kStripRect, [&](std::int32_t, std::int32_t) { return strip[c]; }), docwriter::Packed);
    }
    layer.userMask(kStripMask,
                   sampled(kStripMask, [](std::int32_t x, std::int32_t) {
                       return static_cast<std::uint16_t>(((x - 28000) / 12) * 257);
                   }),
                   docwriter::Zip)
        .defaultColor(0);
    for (int c = 0; c < 3; ++c) {
        doc.composite.planes.push_back(
            sampled(kPanoramaWhole, [c](std::int32_t x, std::int32_t) { return PanoramaSample(x, c); }));
    }
    doc.composite.compression = Packed;
    return doc;
}

}  // namespace

std::vector<SampleDocument> SampleDocuments() {
    return {{"sample.imb", MainSample()},          {"bitmap.imb", BitmapSample()},
            {"grey.imb", GreySample()},            {"grey16.imb", Grey16Sample()},
            {"indexed.imb", IndexedSample()},      {"rgb16.imb", Rgb16Sample()},
            {"cmyk.imb", CmykSample()},            {"duotone.imb", DuotoneSample()},
            {"layered16.imb", Layered16Sample()},  {"layered32.imb", Layered32Sample()},
            {"composed.imb", ComposedSample()},    {"panorama.imb", PanoramaSample()},
            {"adjusted.imb", AdjustedSample()}};
}

}  // namespace samples
