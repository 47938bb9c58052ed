// The composite the plug-in makes from the layers, imported through the module, against the reference compositor.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/compose/composed_documents.h"
#include "tests/compose/reference_input.h"
#include "tests/e2e/import_fixture.h"

namespace composetest {
namespace {

using composeref::ColourModel;
using composeref::LayerRecord;
using docwriter::Rect;
using Levels = std::vector<std::uint16_t>;

// Checks the composite made from a document's layers by importing the written bytes and comparing
// the result with the reference compositor. Helpers fill layers with repeatable pseudo-random
// samples, so a document depends only on its seeds and settings. ComposedImportTest writes files
// that claim no composite of their own, which makes the import compose, and covers blend modes,
// groups, clipping, knockout, masks, storage and deep nesting. ComposedSelectionTest uses files
// that do store a composite and steers the import through a property bag. Layers are appended
// bottom up.
std::uint32_t TopOf(std::uint16_t depth) { return depth == 8 ? 255 : 65535; }

// Samples that run through the whole range in steps coprime to it, so that neighbours differ.
Levels Ramp(std::size_t count, std::uint32_t top, std::uint32_t seed) {
    Levels levels(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The product is taken modulo 1000003 first, then shifted by the seed and folded into the
        // range. With seed 1 at 8 bits the first sample is 7919 % 256 = 239; the next adds 427799
        // and gives 435718 % 256 = 6. No random source is involved, so a failure repeats exactly.
        levels[i] = static_cast<std::uint16_t>((seed * 7919u + i * 2654435761u % 1000003u) % (top + 1));
    }
    return levels;
}

// A 32-bit document takes its samples from the same 16-bit levels, divided so that 65535 becomes
// 1.0. TopOf gives 65535 for that depth too, so the samples run from 0 to 1 and not beyond.
docwriter::Plane PlaneOf(std::uint16_t depth, const Levels& levels) {
    if (depth != 32) return docwriter::Plane(levels);
    std::vector<float> light;
    for (const std::uint16_t level : levels) light.push_back(static_cast<float>(level) / 65535.0f);
    return docwriter::Plane(std::move(light));
}

// A layer of pseudo-random colour and, when asked, transparency over its bounds.
LayerRecord Pixels(const composeref::Document& document, Rect bounds, std::uint32_t seed, bool transparency = true) {
    LayerRecord layer;
    layer.bounds = bounds;
    // The samples cover the whole bounds, including any part outside the picture: Rect{1, -2, 4,
    // 9} needs 3 * 11 = 33 of them even in a picture 7 wide.
    const std::size_t count = bounds.Width() * bounds.Height();
    const std::uint32_t top = TopOf(document.depth);
    for (int c = 0; c < composeref::Colours(document.model); ++c) {
        // The seed moves on by one for each colour, so the colours of a layer differ. It also
        // means that channel 1 of seed 1 repeats the pattern of channel 0 of seed 2.
        layer.channels.push_back({static_cast<std::int16_t>(c), PlaneOf(document.depth, Ramp(count, top, seed + c))});
    }
    if (transparency) {
        layer.channels.push_back({docwriter::Transparency, PlaneOf(document.depth, Ramp(count, top, seed + 17))});
    }
    return layer;
}

// A user mask over `rect` with pseudo-random levels.
void AddMask(const composeref::Document& document, LayerRecord& layer, Rect rect, std::uint8_t defaultColor,
             std::uint8_t flags = 0, std::uint32_t seed = 5) {
    // The mask's rectangle lives here and its samples in a channel, and the writer joins the two,
    // so both must come from the same rect. A second call for one layer would replace this data
    // but leave two mask channels behind.
    layer.mask = composeref::MaskData{rect, defaultColor, flags};
    layer.channels.push_back(
        {docwriter::UserMask, PlaneOf(document.depth, Ramp(rect.Width() * rect.Height(), TopOf(document.depth), seed))});
}

// withAlpha must agree with target and delivered: it decides whether the reference keeps its alpha
// or is matted with white, and for RGB the second number of delivered is 4 or 3 accordingly.
struct DeliveryCase {
    const char* what;
    ColourModel model;
    std::uint16_t depth;
    std::int32_t target;
    e2e::Delivered delivered;
    bool withAlpha;
};

// Every model and depth the compositor makes, delivered with the composite's transparency.
const DeliveryCase kWithAlpha[] = {
    {"RGB 8", ColourModel::Rgb, 8, 1, {1, 4}, true},
    {"greyscale 8", ColourModel::Grey, 8, 3, {3, 2}, true},
    {"CMYK 8", ColourModel::Cmyk, 8, 4, {4, 5}, true},
    {"RGB 16", ColourModel::Rgb, 16, 6, {6, 4}, true},
    {"greyscale 16", ColourModel::Grey, 16, 3, {3, 2}, true},
    {"CMYK 16", ColourModel::Cmyk, 16, 4, {4, 5}, true},
};

class ComposedImportTest : public e2e::ImportTest {
protected:
    void ExpectComposed(const composeref::Document& document, const DeliveryCase& delivery,
                        std::uint16_t compression = docwriter::Raw) {
        // Leaving the third argument of Written at false marks the file as storing no composite of
        // its own, which is why the import composes it.
        const docwriter::Bytes bytes = Written(document, compression).bytes();
        ExpectDelivered(bytes, std::nullopt, DeliveredComposite(document, delivery.withAlpha), delivery.target,
                        delivery.delivered);
    }
    // A scenario built for each model and depth.
    void ExpectInEveryModel(std::uint32_t width, std::uint32_t height,
                            const std::function<void(composeref::Document&)>& build) {
        for (const DeliveryCase& delivery : kWithAlpha) {
            SCOPED_TRACE(delivery.what);
            // build gets a fresh document each time and must take model and depth from it, so that
            // one scenario fits one, three or four colours and both sample ranges.
            composeref::Document document{delivery.model, delivery.depth, width, height, {}};
            build(document);
            ExpectComposed(document, delivery);
        }
    }
};

TEST_F(ComposedImportTest, DeliveredWithAndWithoutTheTransparency) {
    const DeliveryCase cases[] = {
        {"RGB 8 with alpha", ColourModel::Rgb, 8, 1, {1, 4}, true},
        {"RGB 8 as RGB", ColourModel::Rgb, 8, 0, {0, 3}, false},
        {"greyscale as index and alpha", ColourModel::Grey, 8, 3, {3, 2}, true},
        {"greyscale as index", ColourModel::Grey, 8, 2, {2, 1}, false},
        {"CMYK with alpha", ColourModel::Cmyk, 8, 4, {4, 5}, true},
        {"CMYK as RGB", ColourModel::Cmyk, 8, 0, {0, 3}, false},
        {"RGB 16", ColourModel::Rgb, 16, 6, {6, 4}, true},
        {"RGB 16 as RGB 8", ColourModel::Rgb, 16, 0, {0, 3}, false},
        {"RGB 32 as RGBA 8", ColourModel::Rgb, 32, 1, {1, 4}, true},
        {"RGB 32 as RGB 8", ColourModel::Rgb, 32, 0, {0, 3}, false},
        {"greyscale 32", ColourModel::Grey, 32, 3, {3, 2}, true},
    };
    for (const DeliveryCase& delivery : cases) {
        SCOPED_TRACE(delivery.what);
        composeref::Document document{delivery.model, delivery.depth, 7, 5, {}};
        // The bottom layer has transparency as well, so the composite is not opaque and the cases
        // without alpha show the white matte.
        document.layers.push_back(Pixels(document, Rect{0, 0, 5, 7}, 1));
        // Two columns stick out on each side of the 7-wide picture and have to be cropped.
        document.layers.push_back(Pixels(document, Rect{1, -2, 4, 9}, 2));
        document.layers.back().opacity = 200;
        ExpectComposed(document, delivery);
    }
}

// Every blend key over a grid of backdrop and source levels and alphas, the levels at the edges where
// the departures lie.
TEST_F(ComposedImportTest, EveryBlendKeyOverAGridOfLevelsAndAlphas) {
    // Keys are four characters, with a space filling the short ones. "pass" on a plain layer and
    // "zzzz", which names no mode, check that the import falls back as the reference does.
    const char* const keys[] = {"norm", "pass", "mul ", "scrn", "dark", "lite", "diff", "smud", "fsub", "fdiv",
                                "lddg", "lbrn", "div ", "idiv", "hLit", "over", "sLit", "vLit", "lLit", "pLit",
                                "hMix", "dkCl", "lgCl", "hue ", "sat ", "colr", "lum ", "diss", "zzzz"};
    const std::uint16_t edges[] = {0, 1, 63, 64, 127, 128, 129, 191, 254, 255};
    const std::uint16_t alphas[] = {0, 1, 128, 254, 255};
    // 50 is 10 levels times 5 alphas, so a change in the size of either table needs a change here
    // and in the divisors below.
    constexpr std::uint32_t kWidth = 50;
    constexpr std::uint32_t kHeight = 50;  // every backdrop level and alpha with every source level and alpha
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        ExpectInEveryModel(kWidth, kHeight, [&](composeref::Document& document) {
            const int colours = composeref::Colours(document.model);
            // A factor of 257 carries the 8-bit edges to 16 bits exactly: 255 * 257 = 65535 and
            // 128 * 257 = 32896.
            const std::uint32_t scale = document.depth == 8 ? 1 : 257;
            const std::size_t count = kWidth * kHeight;
            auto grid = [&](bool source, std::uint8_t opacity, std::uint8_t fill) {
                LayerRecord layer;
                layer.bounds = Rect{0, 0, static_cast<std::int32_t>(kHeight), static_cast<std::int32_t>(kWidth)};
                for (int c = 0; c < colours; ++c) {
                    Levels levels(count);
                    for (std::size_t i = 0; i < count; ++i) {
                        const std::size_t cell = source ? i / kWidth : i % kWidth;
                        // Five neighbouring cells share a level and differ in alpha. Cell 37 takes
                        // edges[7] = 191 for channel 0, edges[(7 + 3) % 10] = 0 for channel 1, and
                        // alphas[2] = 128. The shift of 3 per channel keeps the colours of a pixel
                        // apart, without which the hue and saturation modes would have little to
                        // show.
                        levels[i] = static_cast<std::uint16_t>(edges[(cell / 5 + c * 3) % 10] * scale);
                    }
                    layer.channels.push_back({static_cast<std::int16_t>(c), PlaneOf(document.depth, levels)});
                }
                Levels alpha(count);
                for (std::size_t i = 0; i < count; ++i) {
                    alpha[i] = static_cast<std::uint16_t>(alphas[(source ? i / kWidth : i % kWidth) % 5] * scale);
                }
                layer.channels.push_back({docwriter::Transparency, PlaneOf(document.depth, alpha)});
                layer.blendKey = source ? key : "norm";
                layer.opacity = opacity;
                layer.fill = fill;
                return layer;
            };
            document.layers.push_back(grid(false, 255, 255));
            // The layer pushed after this one blends with the result of the first two, not with
            // the plain backdrop grid.
            document.layers.push_back(grid(true, 255, 255));
            // The same again at partial opacity and fill, where the special modes fold their fill.
            document.layers.push_back(grid(true, 191, 77));
        });
    }
}

struct Scenario {
    const char* what;
    std::uint32_t width;
    std::uint32_t height;
    std::function<void(composeref::Document&)> build;
};

// EveryStorageOfTheLayersChannels picks the fourth entry by its index, so new scenarios belong
// after it, or that index has to move.
const Scenario kScenarios[] = {
    {"an isolated group with opacity, fill and a mask", 9, 7,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1));
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{1, 1, 6, 8}, 2));
         d.layers.push_back(Pixels(d, Rect{0, 3, 7, 6}, 3));
         d.layers.back().blendKey = "mul ";
         // Opacity, fill and the mask apply to the finished group, not to its two layers one by
         // one.
         d.layers.push_back(Group("scrn", 200, 150));
         AddMask(d, d.layers.back(), Rect{2, 2, 6, 7}, 40);
     }},
    {"pass-through groups nested, with opacity and masks", 9, 7,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1));
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{1, 0, 6, 8}, 2));
         d.layers.back().blendKey = "diff";
         // This second end marker starts an inner group, so the first Group below closes that one
         // and the last closes the outer: opacity 170 inside 230.
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{0, 2, 5, 9}, 3));
         d.layers.back().blendKey = "over";
         d.layers.push_back(Group("pass", 170));
         AddMask(d, d.layers.back(), Rect{1, 1, 7, 5}, 255, 0x04);
         d.layers.push_back(Group("pass", 230));
     }},
    {"a pass-through group below full fill draws as an isolated normal group", 8, 6,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 6, 8}, 1));
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{0, 1, 6, 7}, 2));
         d.layers.back().blendKey = "lite";
         d.layers.push_back(Group("pass", 255, 120));
     }},
    {"clipped layers on a layer base that blends them as a group", 9, 7,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1));
         d.layers.push_back(Pixels(d, Rect{1, 1, 6, 7}, 2));
         d.layers.back().blendKey = "mul ";
         d.layers.back().opacity = 220;
         d.layers.back().fill = 180;
         AddMask(d, d.layers.back(), Rect{0, 2, 5, 9}, 30);
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 3));
         d.layers.back().clipping = 1;
         d.layers.back().blendKey = "scrn";
         d.layers.push_back(Pixels(d, Rect{2, 3, 7, 9}, 4));
         d.layers.back().clipping = 1;
         d.layers.back().opacity = 128;
         d.layers.back().fill = 90;
         d.layers.back().blendKey = "lddg";
     }},
    {"clipped layers on a base whose \"Lclb\" is 0", 9, 7,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1));
         d.layers.push_back(Pixels(d, Rect{1, 1, 6, 7}, 2));
         d.layers.back().clipsAsGroup = 0;
         d.layers.back().opacity = 200;
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 3));
         d.layers.back().clipping = 1;
         d.layers.back().blendKey = "hLit";
     }},
    {"clipped layers on an isolated group and on a pass-through group", 9, 7,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1));
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{1, 1, 6, 7}, 2));
         d.layers.push_back(Group("norm", 200));
         AddMask(d, d.layers.back(), Rect{0, 0, 4, 9}, 128);
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 3));
         d.layers.back().clipping = 1;
         d.layers.back().blendKey = "mul ";
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{2, 0, 7, 6}, 4));
         d.layers.back().blendKey = "dark";
         d.layers.push_back(Group("pass", 210));
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 5));
         d.layers.back().clipping = 1;
     }},
    {"a clipped group, and clipped layers with no base", 9, 7,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1));
         d.layers.back().clipping = 1;  // the first of its level: drawn as any other
         d.layers.push_back(Pixels(d, Rect{1, 1, 6, 8}, 2));
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 3));
         d.layers.back().blendKey = "sLit";
         d.layers.push_back(Group("pass", 190, 100));
         // Clipping sits on the group's closing record, so the group as a whole is clipped to the
         // layer below its end marker.
         d.layers.back().clipping = 1;
     }},
    {"knockout in an isolated and in a pass-through group, fill 0 among them", 9, 7,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1));
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{0, 0, 5, 9}, 2));
         d.layers.push_back(Pixels(d, Rect{2, 1, 7, 8}, 3));
         d.layers.back().knockout = 1;
         // Fill 0 leaves none of the layer's own colour, so what it changes comes from the
         // knockout alone.
         d.layers.back().fill = 0;
         d.layers.push_back(Group("norm"));
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 5}, 4));
         d.layers.push_back(Pixels(d, Rect{1, 2, 6, 9}, 5));
         d.layers.back().knockout = 1;
         d.layers.back().opacity = 150;
         d.layers.back().blendKey = "vLit";
         AddMask(d, d.layers.back(), Rect{0, 0, 7, 6}, 255);
         d.layers.push_back(Group("pass"));
     }},
    {"masks: both rectangles, defaults, inversion, disabled, densities", 10, 8,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 8, 10}, 1));
         d.layers.push_back(Pixels(d, Rect{0, 0, 8, 10}, 2));
         AddMask(d, d.layers.back(), Rect{2, 3, 6, 12}, 200, 0x04);
         d.layers.back().userDensity = 160;
         d.layers.push_back(Pixels(d, Rect{0, 0, 8, 10}, 3));
         AddMask(d, d.layers.back(), Rect{1, 1, 4, 4}, 0, 0x08);
         d.layers.back().vectorDensity = 90;
         d.layers.push_back(Pixels(d, Rect{0, 0, 8, 10}, 4));
         AddMask(d, d.layers.back(), Rect{1, 1, 4, 4}, 0, 0x02);  // disabled: no mask
         d.layers.push_back(Pixels(d, Rect{0, 0, 8, 10}, 5));
         AddMask(d, d.layers.back(), Rect{-1, 5, 3, 9}, 64);
         // The 30 here is the default colour; the 30 samples below are the 5 rows by 6 columns of
         // this rectangle. The two numbers are unrelated, and a new rectangle needs a new sample
         // count.
         d.layers.back().secondMask = composeref::SecondMaskData{0x04, 30, Rect{3, 0, 8, 6}};
         d.layers.back().channels.push_back(
             {composeref::kSecondMask, PlaneOf(d.depth, Ramp(30, TopOf(d.depth), 77))});
         d.layers.back().userDensity = 200;
         d.layers.back().vectorDensity = 10;
         d.layers.push_back(Pixels(d, Rect{0, 0, 8, 10}, 6));
         // No mask channel is pushed, so only the mask data in the layer's record tells the import
         // of this mask.
         d.layers.back().mask = composeref::MaskData{Rect{4, 4, 4, 4}, 0, 0};  // empty and black: hides it
         d.layers.push_back(Pixels(d, Rect{0, 0, 8, 10}, 7));
         d.layers.back().mask = composeref::MaskData{Rect{4, 4, 4, 4}, 9, 0};  // empty, not black: no mask
     }},
    {"blend-if ramps on the source and the backdrop", 9, 7,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1));
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 2));
         // Read in fours, these include a plain step (0, 0, 128, 128), a range of one level (64
         // four times) and one that does not rise throughout (5, 250, 100, 200). The 40 numbers
         // are the same for every model, whatever its number of colours, and the next list stops
         // after 8.
         d.layers.back().blendingRanges = {30, 90, 170, 240, 0, 0, 200, 255, 10, 10, 255, 255, 0, 60, 255, 255,
                                           0, 0, 128, 128, 20, 40, 250, 255, 5, 250, 100, 200, 0, 0, 255, 255,
                                           0, 0, 255, 255, 64, 64, 64, 64};
         d.layers.push_back(Pixels(d, Rect{1, 1, 6, 8}, 3));
         d.layers.back().blendKey = "mul ";
         d.layers.back().blendingRanges = {0, 0, 255, 255, 100, 150, 160, 220};
     }},
    {"hidden layers and groups, hidden bases and hidden clipped layers", 9, 7,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1));
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 2));
         d.layers.back().visible = false;
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 3));
         d.layers.back().clipping = 1;  // goes with its hidden base
         d.layers.push_back(Pixels(d, Rect{1, 1, 6, 8}, 4));
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 5));
         d.layers.back().clipping = 1;
         d.layers.back().visible = false;  // dropped, the run goes on
         d.layers.push_back(Pixels(d, Rect{0, 2, 7, 9}, 6));
         d.layers.back().clipping = 1;
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 7));
         d.layers.push_back(Group("norm"));
         // The flag sits on the group's record; the layer inside is itself visible and must vanish
         // with the group.
         d.layers.back().visible = false;
     }},
    {"unbalanced markers: an empty group with clipped layers, a group left open", 8, 6,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 6, 8}, 1));
         d.layers.push_back(Group("norm"));  // closes nothing: an empty group
         d.layers.push_back(Pixels(d, Rect{0, 0, 6, 8}, 2));
         d.layers.back().clipping = 1;  // clipped to the empty group: nothing
         // No Group follows, so this group is still open when the layers end.
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{1, 1, 5, 7}, 3));
         d.layers.back().blendKey = "mul ";  // the open group passes through
     }},
    {"layers that draw nothing: no colour channel, an empty rectangle, a base of those", 8, 6,
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 6, 8}, 1));
         LayerRecord missing = Pixels(d, Rect{0, 0, 6, 8}, 2);
         // Pixels pushes the colours first, so this removes channel 0: the only colour in
         // greyscale, one of several in RGB and CMYK. In each model the layer must draw nothing,
         // and the layer clipped to it as well.
         missing.channels.erase(missing.channels.begin());
         d.layers.push_back(missing);
         d.layers.push_back(Pixels(d, Rect{0, 0, 6, 8}, 3));
         d.layers.back().clipping = 1;
         d.layers.push_back(Pixels(d, Rect{3, 3, 3, 9}, 4));
     }},
};

TEST_F(ComposedImportTest, GroupsClippingKnockoutMasksAndRanges) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.what);
        ExpectInEveryModel(scenario.width, scenario.height, scenario.build);
    }
}

TEST_F(ComposedImportTest, EveryStorageOfTheLayersChannels) {
    const std::uint16_t storages[] = {docwriter::Raw, docwriter::Packed, docwriter::Zip, docwriter::ZipPredicted};
    for (const std::uint16_t compression : storages) {
        SCOPED_TRACE(testing::Message() << "compression " << compression);
        for (const DeliveryCase& delivery : kWithAlpha) {
            SCOPED_TRACE(delivery.what);
            composeref::Document document{delivery.model, delivery.depth, 9, 7, {}};
            // The base in this scenario has colours, transparency and a user mask, so each
            // compression meets all three kinds of channel.
            kScenarios[3].build(document);
            ExpectComposed(document, delivery, compression);
        }
    }
}

TEST_F(ComposedImportTest, ThirtyTwoBitLayersInNormalMode) {
    const DeliveryCase delivery{"RGB 32", ColourModel::Rgb, 32, 1, {1, 4}, true};
    composeref::Document document{delivery.model, 32, 9, 7, {}};
    document.layers.push_back(Pixels(document, Rect{0, 0, 7, 9}, 1));
    document.layers.push_back(Pixels(document, Rect{1, 1, 6, 8}, 2));
    document.layers.back().opacity = 150;
    AddMask(document, document.layers.back(), Rect{0, 0, 5, 5}, 100);
    document.layers.push_back(GroupEnd());
    document.layers.push_back(Pixels(document, Rect{0, 2, 7, 9}, 3));
    document.layers.push_back(Group("norm", 180, 200));
    // The document is built once and only its storage changes, so both rounds expect the same
    // picture.
    for (const std::uint16_t compression : {docwriter::Raw, docwriter::ZipPredicted}) {
        ExpectComposed(document, delivery, compression);
    }
}

// Thousands of layers and groups nested hundreds deep: the plan keeps its own stack, and the canvases
// follow the nesting, so they compose as the reference does.
TEST_F(ComposedImportTest, ThousandsOfLayersAndGroupsNestedHundredsDeep) {
    constexpr int kLevels = 400;
    constexpr int kLayers = 3000;
    composeref::Document document{ColourModel::Rgb, 8, 6, 4, {}};
    document.layers.push_back(Pixels(document, Rect{0, 0, 4, 6}, 1, false));
    // All the end markers come first, so all 3000 layers lie in the innermost of 400 groups; with
    // the bottom layer and the closing records that makes 3801 records.
    for (int level = 0; level < kLevels; ++level) document.layers.push_back(GroupEnd());
    for (int k = 0; k < kLayers; ++k) {
        // Top stays within 0 to 2 and left within 0 to 4, so no rectangle is empty in a picture 6
        // wide and 4 high.
        document.layers.push_back(Pixels(document, Rect{k % 3, k % 5, 4, 6}, static_cast<std::uint32_t>(k)));
        document.layers.back().opacity = static_cast<std::uint8_t>(20 + k % 200);
    }
    for (int level = 0; level < kLevels; ++level) {
        // The first record closes the innermost group and is pass-through; after it the two modes
        // alternate. The remainder keeps opacity between 200 and 255, so the cast loses nothing.
        document.layers.push_back(Group(level % 2 == 0 ? "pass" : "mul ", static_cast<std::uint8_t>(200 + level % 56)));
    }
    ExpectComposed(document, kWithAlpha[0]);
}

// The selection asks for the layers' composite, or shows and hides layers in it.
class ComposedSelectionTest : public ComposedImportTest {
protected:
    // The middle layer starts hidden, so a selection can be seen to show a layer as well as to
    // hide one. Index 0 is the bottom layer.
    static composeref::Document ThreeLayers() {
        composeref::Document document{ColourModel::Rgb, 8, 8, 6, {}};
        document.layers.push_back(Pixels(document, Rect{0, 0, 6, 8}, 1));
        document.layers.push_back(Pixels(document, Rect{1, 1, 5, 7}, 2));
        document.layers.back().visible = false;
        document.layers.push_back(Pixels(document, Rect{0, 2, 6, 8}, 3));
        document.layers.back().blendKey = "mul ";
        return document;
    }
    static void Compose(IZelPropertyBag* selection) {
        const std::int32_t on = 1;
        selection->PutValue(kZelValueInt32, &on, sizeof on, "kZelSelectorKey_composeLayers");
    }
    static std::function<void(IZelPropertyBag*)> Visibility(docwriter::Bytes shown) {
        // The bytes are captured by copy because the returned function runs after the argument is
        // gone. One byte stands for one layer from the bottom: 0 hides it, 1 shows it, and another
        // value leaves its own flag in force.
        return [shown](IZelPropertyBag* selection) {
            selection->PutValue(kZelValueBytes, shown.data(), static_cast<std::int32_t>(shown.size()),
                                "kZelSelectorKey_layerVisibility");
        };
    }
    void ExpectSelected(const docwriter::Bytes& bytes, const std::function<void(IZelPropertyBag*)>& select,
                        const composeref::Document& expected) {
        const e2e::Imported imported = ImportSelected(bytes, select, 1);
        // A failure here leaves only this helper; the calling test goes on with its next case.
        ASSERT_EQ(imported.result, 0);
        EXPECT_EQ(e2e::CompareWithReference(imported.image, DeliveredComposite(expected, true), {1, 4}), "");
    }
};

TEST_F(ComposedSelectionTest, ComposesADocumentThatStoresItsOwnCompositeOnlyWhenAsked) {
    const composeref::Document document = ThreeLayers();
    const docwriter::Bytes bytes = Written(document, docwriter::Raw, true).bytes();
    // Without a selection the stored picture is delivered, which proves that the composite checked
    // at the end comes from the request.
    const e2e::Imported stored = Import(bytes, std::nullopt, 1);
    ASSERT_EQ(stored.result, 0);
    // 8 by 6 pixels of 4 bytes make 192 bytes; the loop then sets every fourth one, the alpha, to
    // 0.
    docwriter::Bytes white(8 * 6 * 4, 255);
    for (std::size_t i = 3; i < white.size(); i += 4) white[i] = 0;
    EXPECT_EQ(stored.image.bytes, white) << "the stored composite: white, transparent";
    ExpectSelected(bytes, Compose, document);
}

TEST_F(ComposedSelectionTest, ShowsAndHidesLayersAsTheirFlagsWouldHaveThem) {
    const composeref::Document document = ThreeLayers();
    const docwriter::Bytes bytes = Written(document, docwriter::Raw, true).bytes();
    struct Case {
        const char* what;
        docwriter::Bytes shown;
        std::vector<bool> visible;  // what the same document's flags would say
    };
    const Case cases[] = {
        {"every layer shown", {1, 1, 1}, {true, true, true}},
        {"the bottom hidden, the hidden one shown", {0, 1, 1}, {false, true, true}},
        {"other bytes and missing bytes leave the flags", {2}, {true, false, true}},
        {"bytes beyond the layers are not read", {1, 1, 0, 0, 0}, {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        composeref::Document flagged = document;
        // The expected picture comes from a copy with its flags set, while the imported bytes keep
        // the original ones. visible needs one entry for each layer, since the loop indexes it by
        // layer.
        for (std::size_t k = 0; k < flagged.layers.size(); ++k) flagged.layers[k].visible = c.visible[k];
        ExpectSelected(bytes, Visibility(c.shown), flagged);
    }
}

TEST_F(ComposedSelectionTest, ALayerIndexOrNothingToComposeKeepsTheOtherSelections) {
    const composeref::Document document = ThreeLayers();
    const docwriter::Bytes bytes = Written(document, docwriter::Raw, true).bytes();
    const auto layerAndCompose = [](IZelPropertyBag* selection) {
        Compose(selection);
        const std::int32_t layer = 2;
        selection->PutValue(kZelValueInt32, &layer, sizeof layer, "kZelSelectorKey_layerIndex");
    };
    const e2e::Imported layer = ImportSelected(bytes, layerAndCompose, std::nullopt);
    ASSERT_EQ(layer.result, 0);
    // The top layer spans columns 2 to 7, six of them, while the picture has 8, so the width tells
    // which was delivered. The layer index wins even though composing was asked for as well.
    EXPECT_EQ(layer.image.pixels.columns, 6) << "the layer, not a composite";
    const auto composeOff = [](IZelPropertyBag* selection) {
        // A 0 under this key is refused as an invalid argument; it is not the same as leaving the
        // key out.
        const std::int32_t off = 0;
        selection->PutValue(kZelValueInt32, &off, sizeof off, "kZelSelectorKey_composeLayers");
    };
    EXPECT_EQ(ImportSelected(bytes, composeOff, std::nullopt).result, static_cast<ZelResult>(kZelErr_InvalidArgument));
    // No layer is added here, so asking for the layers' composite fails instead of delivering the
    // stored picture.
    docwriter::Document bitmap = docwriter::Bitmap(8, 2);
    bitmap.composite.planes = {docwriter::Plane(docwriter::Bytes(16, 1))};
    EXPECT_EQ(ImportSelected(bitmap.bytes(), Compose, std::nullopt).result, static_cast<ZelResult>(kZelErr_NotThisFormat));
}

}  // namespace
}  // namespace composetest
