// Adjustment layers in the composite the plug-in makes from the layers, against the reference compositor:
// every kind over every level, inside groups, clipped and as clipping bases.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/compose/composed_documents.h"
#include "tests/compose/reference_input.h"
#include "tests/e2e/import_fixture.h"
#include "tests/support/adjustment_blocks.h"

namespace composetest {
namespace {

using composeref::ColourModel;
using composeref::LayerRecord;
using docwriter::Bytes;
using docwriter::Rect;
using Levels = std::vector<std::uint16_t>;

// Builds layered documents around adjustment layers and checks that importing them gives the
// pixels the reference compositor computes. One test lays each adjustment kind over a backdrop
// that sweeps the levels; the other runs small layer stacks with groups, clipping and masks. Both
// loop over one table of colour models and depths, fill a fresh document from the bottom layer up,
// and hand it to ExpectComposed, which writes it as bytes and compares the import with the
// reference. A document's model and depth must be set before its layers are built, because the
// layer helpers read them.
struct Model {
    const char* what;
    ColourModel model;
    std::uint16_t depth;
    std::int32_t target;
    e2e::Delivered delivered;
};

const Model kModels[] = {
    {"RGB 8", ColourModel::Rgb, 8, 1, {1, 4}},         {"greyscale 8", ColourModel::Grey, 8, 3, {3, 2}},
    {"CMYK 8", ColourModel::Cmyk, 8, 4, {4, 5}},       {"RGB 16", ColourModel::Rgb, 16, 6, {6, 4}},
    {"greyscale 16", ColourModel::Grey, 16, 3, {3, 2}}, {"CMYK 16", ColourModel::Cmyk, 16, 4, {4, 5}},
};

// The levels a backdrop covers: every one at 8 bits, a dense sample with both ends at 16.
Levels LevelsOf(std::uint16_t depth) {
    Levels levels;
    if (depth == 8) {
        for (std::uint32_t v = 0; v < 256; ++v) levels.push_back(static_cast<std::uint16_t>(v));
    } else {
        // A step of 61 gives 0, 61 and so on up to 65514, which is 1075 levels; 65535 is no
        // multiple of 61, so the next line adds it without a duplicate and makes 1076. The counter
        // has 32 bits because a 16-bit one would wrap before reaching 65536.
        for (std::uint32_t v = 0; v < 65536; v += 61) levels.push_back(static_cast<std::uint16_t>(v));
        levels.push_back(65535);
    }
    return levels;
}

// An opaque backdrop whose first row runs every channel through the levels together, and whose other rows
// pair them in other orders, so that hue and threshold meet mixed colours.
LayerRecord Backdrop(const composeref::Document& document, std::uint32_t width, std::uint32_t height) {
    const Levels levels = LevelsOf(document.depth);
    LayerRecord layer;
    layer.bounds = Rect{0, 0, static_cast<std::int32_t>(height), static_cast<std::int32_t>(width)};
    for (int c = 0; c < composeref::Colours(document.model); ++c) {
        Levels plane(std::size_t{width} * height);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // In row 0, and for channel 0 in every row, this is just x. Elsewhere the step is
                // odd and the start shifted: at 8 bits, row 1 of channel 1 takes (3x + 37) % 256,
                // so x = 100 picks level 81. With three rows and four channels the step is at most
                // 13 and shares no factor with 256 or 1076, so each row still meets every level,
                // provided the width equals the number of levels.
                const std::size_t i = (x * (1 + 2 * y * c) + 37 * y * c) % levels.size();
                plane[std::size_t{y} * width + x] = levels[i];
            }
        }
        layer.channels.push_back({static_cast<std::int16_t>(c), docwriter::Plane(plane)});
    }
    return layer;
}

LayerRecord Adjustment(std::vector<composeref::StoredBlock> blocks) {
    LayerRecord layer;
    layer.adjustmentBlocks = std::move(blocks);
    return layer;
}

// Only record 0 takes the argument, so the two levels cases differ in that one number: 67 is a
// gamma of 0.67 and 180 one of 1.8. The other records all differ, so mixing up two of them shows.
docwriter::LevelsBlock LevelsLayer(std::uint16_t gammaTimes100) {
    docwriter::LevelsBlock block;
    block.records[0] = {10, 240, 5, 250, gammaTimes100};
    block.records[1] = {0, 200, 0, 255, 100};
    block.records[2] = {40, 255, 30, 255, 80};
    block.records[3] = {0, 255, 60, 200, 120};
    block.records[4] = {20, 230, 0, 255, 67};
    return block;
}

docwriter::CurvesBlock Curves() {
    docwriter::CurvesBlock block;
    auto list = [](std::uint16_t channel, std::vector<docwriter::CurvePoint> points) {
        docwriter::PointList made;
        made.channel = channel;
        made.points = std::move(points);
        return made;
    };
    // The second number of each point rises through its list, while the first is free to fall:
    // list 2 runs from 255 down to 0, and list 3 climbs to 200, drops to 60 and ends at 255. The
    // curves are therefore not all rising ones.
    block.lists = {list(0, {{0, 0}, {90, 60}, {255, 255}}), list(1, {{20, 0}, {140, 100}, {200, 180}, {255, 240}}),
                   list(2, {{255, 0}, {0, 255}}), list(3, {{0, 0}, {200, 80}, {60, 160}, {255, 255}}),
                   list(4, {{10, 0}, {245, 255}})};
    return block;
}

docwriter::ExposureBlock Exposure() {
    docwriter::ExposureBlock block;
    block.exposure = 0.7f;
    block.offset = 0.02f;
    block.gamma = 1.3f;
    return block;
}

docwriter::BrightnessBlock Brightness(std::int16_t brightness, std::int16_t contrast) {
    docwriter::BrightnessBlock block;
    block.brightness = brightness;
    block.contrast = contrast;
    return block;
}

// The three colorize values are filled in even when the flag is 0, so a reader that used them
// without checking the flag would give other colours than the reference.
docwriter::HueBlock Hue(std::int16_t hue, bool colorize) {
    docwriter::HueBlock block;
    block.hue = hue;
    block.colorize = colorize ? 1 : 0;
    block.colorizeHue = -118;
    block.colorizeSaturation = 40;
    block.colorizeLightness = -20;
    return block;
}

struct KindCase {
    const char* what;
    std::vector<composeref::StoredBlock> blocks;
};

std::vector<KindCase> Kinds() {
    docwriter::LevelBlock posterize;
    posterize.level = 5;
    docwriter::LevelBlock threshold;
    threshold.level = 128;
    // The legacy descriptor is stored beside an "Abri" block of 0 and 0, so its -30 and 45 show in
    // the picture only if the descriptor is the one read. The modern one sits beside 9 and 9,
    // which would show if the import fell back to that block.
    docwriter::BrightnessDescriptor legacy;
    legacy.items = docwriter::BrightnessItems(-30, 45, true);
    docwriter::BrightnessDescriptor modern;
    docwriter::CurvesBlock cut = Curves();
    Bytes cutData = cut.data();
    // Nine bytes cannot hold the 15 points of the five lists, so the data ends early.
    cutData.resize(9);
    docwriter::HueBlock ranges = Hue(30, false);
    ranges.ranges[2].saturation = 20;
    return {
        {"invert", {{"Ainv", {}}}},
        {"posterize", {{"Apos", posterize.data()}}},
        {"threshold", {{"Athr", threshold.data()}}},
        {"levels", {{"Alev", LevelsLayer(67).data()}}},
        {"levels with gamma above 1", {{"Alev", LevelsLayer(180).data()}}},
        {"curves", {{"Acrv", Curves().data()}}},
        {"exposure", {{"Aexp", Exposure().data()}}},
        {"legacy brightness, contrast above 0", {{"Abri", Brightness(20, 57).data()}}},
        {"legacy brightness, contrast below 0", {{"Abri", Brightness(-23, -26).data()}}},
        {"a descriptor that says legacy", {{"Abcd", legacy.data()}, {"Abri", Brightness(0, 0).data()}}},
        {"a modern descriptor, passed over", {{"Abcd", modern.data()}, {"Abri", Brightness(9, 9).data()}}},
        {"hue", {{"Ahue", Hue(124, false).data()}}},
        {"colorize", {{"Ahue", Hue(0, true).data()}}},
        {"hue ranges, passed over", {{"Ahue", ranges.data()}}},
        {"colour balance, passed over", {{"Abal", Bytes(40, 7)}}},
        {"curves cut short, malformed", {{"Acrv", cutData}}},
    };
}

class ComposedAdjustmentsTest : public e2e::ImportTest {
protected:
    void ExpectComposed(const composeref::Document& document, const Model& model) {
        // Written keeps its defaults here, raw channels and no composite of its own, which is what
        // makes the import compose the layers instead of reading a stored picture.
        const docwriter::Bytes bytes = Written(document).bytes();
        ExpectDelivered(bytes, std::nullopt, DeliveredComposite(document, true), model.target, model.delivered);
    }
};

TEST_F(ComposedAdjustmentsTest, EveryKindOverEveryLevel) {
    for (const Model& model : kModels) {
        SCOPED_TRACE(model.what);
        // One column for each level, 256 at 8 bits and 1076 at 16, which Backdrop needs to cover
        // them all.
        const auto width = static_cast<std::uint32_t>(LevelsOf(model.depth).size());
        for (const KindCase& kind : Kinds()) {
            SCOPED_TRACE(kind.what);
            composeref::Document document{model.model, model.depth, width, 3, {}};
            document.layers.push_back(Backdrop(document, width, 3));
            document.layers.push_back(Adjustment(kind.blocks));
            ExpectComposed(document, model);
        }
    }
}

LayerRecord Pixels(const composeref::Document& document, Rect bounds, std::uint32_t seed, bool transparency = true) {
    LayerRecord layer;
    layer.bounds = bounds;
    const std::size_t count = bounds.Width() * bounds.Height();
    const std::uint32_t top = document.depth == 8 ? 255 : 65535;
    auto plane = [&](std::uint32_t salt) {
        Levels levels(count);
        // 40503 is odd, so the steps visit every level of a range that is a power of two before
        // repeating. At 8 bits with salt 1 the samples start at 7919 % 256 = 239 and go on to 38.
        for (std::size_t i = 0; i < count; ++i) levels[i] = static_cast<std::uint16_t>((salt * 7919u + i * 40503u) % (top + 1));
        return docwriter::Plane(levels);
    };
    for (int c = 0; c < composeref::Colours(document.model); ++c) {
        // Seeds one apart share patterns: channel 1 of seed 1 and channel 0 of seed 2 both use
        // salt 2. The transparency's 11 lies beyond the last colour of the same layer.
        layer.channels.push_back({static_cast<std::int16_t>(c), plane(seed + c)});
    }
    if (transparency) layer.channels.push_back({docwriter::Transparency, plane(seed + 11)});
    return layer;
}

LayerRecord CurvesLayer() { return Adjustment({{"Acrv", Curves().data()}}); }

// A user mask over part of the picture, for adjustment layers, whose bounds are empty.
void AddMask(const composeref::Document& document, LayerRecord& layer, Rect rect, std::uint8_t defaultColor) {
    // The rectangle is in picture coordinates and must match the samples pushed below, since the
    // writer takes one from here and the other from the channel. Call this once for a layer: a
    // second call would replace this data but add another mask channel.
    layer.mask = composeref::MaskData{rect, defaultColor, 0};
    const std::uint32_t top = document.depth == 8 ? 255 : 65535;
    Levels levels(rect.Width() * rect.Height());
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<std::uint16_t>((i * 97) % (top + 1));
    layer.channels.push_back({docwriter::UserMask, docwriter::Plane(levels)});
}

// build gets a document with its model, depth and size set and no layers, and appends them from
// the bottom up. Settings go through layers.back(), so each must follow its own push_back and
// precede the next.
struct Scenario {
    const char* what;
    std::function<void(composeref::Document&)> build;
};

const Scenario kScenarios[] = {
    {"masked, with opacity, fill and a blend mode",
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1, false));
         d.layers.push_back(Pixels(d, Rect{1, 1, 6, 8}, 2));
         d.layers.push_back(CurvesLayer());
         AddMask(d, d.layers.back(), Rect{0, 2, 5, 9}, 60);
         d.layers.back().opacity = 170;
         d.layers.back().fill = 200;
         d.layers.back().blendKey = "mul ";
         d.layers.push_back(Adjustment({{"Aexp", Exposure().data()}}));
         d.layers.back().blendKey = "diff";
         d.layers.back().fill = 90;
     }},
    {"inside an isolated group: only what the group drew",
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1, false));
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{1, 0, 5, 6}, 2));
         // The pixels below it in the group cover rows 1 to 4 and columns 0 to 5. Outside them the
         // curves must leave the document's bottom layer alone.
         d.layers.push_back(CurvesLayer());
         d.layers.push_back(Group("scrn", 220));
     }},
    {"inside a pass-through group, and one below full fill",
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1, false));
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{2, 2, 6, 9}, 2));
         d.layers.push_back(Adjustment({{"Ainv", {}}}));
         d.layers.push_back(Group("pass", 200));
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{0, 0, 4, 5}, 3));
         d.layers.push_back(Adjustment({{"Aexp", Exposure().data()}}));
         d.layers.push_back(Group("pass", 255, 120));
     }},
    {"clipped to a layer, to a layer without \"Lclb\", to an isolated and to a pass-through group",
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1, false));
         d.layers.push_back(Pixels(d, Rect{1, 1, 6, 8}, 2));
         d.layers.push_back(CurvesLayer());
         d.layers.back().clipping = 1;
         d.layers.push_back(Pixels(d, Rect{0, 3, 7, 9}, 3));
         // This base does not blend its clipped layers as a group, so the invert above it is
         // combined differently from the curves clipped to the layer before.
         d.layers.back().clipsAsGroup = 0;
         d.layers.push_back(Adjustment({{"Ainv", {}}}));
         d.layers.back().clipping = 1;
         d.layers.back().opacity = 150;
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{0, 0, 4, 9}, 4));
         d.layers.push_back(Group("norm", 230));
         d.layers.push_back(Adjustment({{"Ahue", Hue(-90, false).data()}}));
         d.layers.back().clipping = 1;
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Pixels(d, Rect{3, 0, 7, 6}, 5));
         d.layers.push_back(Group("pass", 210));
         d.layers.push_back(Adjustment({{"Aexp", Exposure().data()}}));
         d.layers.back().clipping = 1;
     }},
    {"one after another at full opacity without masks, and such runs broken",
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 5, 9}, 1, false));
         d.layers.push_back(Pixels(d, Rect{2, 1, 7, 8}, 2));
         // Six adjustments in a row with nothing set but their blocks; each reads the result of
         // the one before, so their order matters.
         d.layers.push_back(CurvesLayer());
         d.layers.push_back(Adjustment({{"Alev", LevelsLayer(67).data()}}));
         d.layers.push_back(Adjustment({{"Aexp", Exposure().data()}}));
         d.layers.push_back(Adjustment({{"Ainv", {}}}));
         d.layers.push_back(Adjustment({{"Ahue", Hue(124, false).data()}}));
         d.layers.push_back(Adjustment({{"Apos", docwriter::LevelBlock{5}.data()}}));
         d.layers.push_back(CurvesLayer());
         d.layers.back().visible = false;
         d.layers.push_back(Adjustment({{"Abri", Brightness(20, 57).data()}}));
         d.layers.push_back(Adjustment({{"Ainv", {}}}));
         d.layers.push_back(CurvesLayer());
         AddMask(d, d.layers.back(), Rect{1, 2, 6, 8}, 40);
         d.layers.push_back(Adjustment({{"Alev", LevelsLayer(180).data()}}));
         d.layers.back().opacity = 200;
         d.layers.push_back(Adjustment({{"Ainv", {}}}));
         d.layers.back().fill = 254;
         d.layers.push_back(Adjustment({{"Apos", docwriter::LevelBlock{9}.data()}}));
         d.layers.back().blendKey = "scrn";
         d.layers.push_back(GroupEnd());
         d.layers.push_back(Adjustment({{"Ainv", {}}}));
         d.layers.push_back(CurvesLayer());
         d.layers.push_back(Group("pass"));
     }},
    {"as clipping bases, applied and passed over",
     [](composeref::Document& d) {
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 1, false));
         d.layers.push_back(CurvesLayer());
         AddMask(d, d.layers.back(), Rect{1, 0, 6, 7}, 30);
         d.layers.back().opacity = 200;
         d.layers.back().fill = 100;
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 2));
         d.layers.back().clipping = 1;
         d.layers.push_back(Adjustment({{"Ainv", {}}}));
         d.layers.back().clipping = 1;
         // Colour balance is a kind passed over, yet here it is a visible base with a mask, so
         // this shows what such a base leaves of the pixels clipped to it.
         d.layers.push_back(Adjustment({{"Abal", Bytes(40, 3)}}));
         AddMask(d, d.layers.back(), Rect{0, 4, 7, 9}, 0);
         d.layers.push_back(Pixels(d, Rect{2, 0, 7, 9}, 3));
         d.layers.back().clipping = 1;
         d.layers.push_back(Adjustment({{"Acrv", Curves().data()}}));
         d.layers.back().visible = false;
         d.layers.push_back(Pixels(d, Rect{0, 0, 7, 9}, 4));
         d.layers.back().clipping = 1;  // goes with its hidden base
     }},
};

TEST_F(ComposedAdjustmentsTest, InGroupsClippedAndAsClippingBases) {
    for (const Model& model : kModels) {
        SCOPED_TRACE(model.what);
        for (const Scenario& scenario : kScenarios) {
            SCOPED_TRACE(scenario.what);
            composeref::Document document{model.model, model.depth, 9, 7, {}};
            scenario.build(document);
            ExpectComposed(document, model);
        }
    }
}

}  // namespace
}  // namespace composetest
