// The reference's adjustment layers against values worked out by hand, where a slip in it would otherwise hide.
#include "tests/compose/reference_adjustment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/compose/reference_test_records.h"
#include "tests/support/adjustment_blocks.h"

namespace composeref {
namespace {

using namespace fixture;

LayerRecord AdjustmentLayer(std::vector<StoredBlock> blocks) {
    LayerRecord layer;
    layer.adjustmentBlocks = std::move(blocks);
    return layer;
}

LayerRecord AdjustmentLayer(std::string key, docwriter::Bytes data = {}) {
    return AdjustmentLayer({{std::move(key), std::move(data)}});
}

LayerRecord Masked(LayerRecord layer, std::uint16_t level) {
    layer.mask = MaskData{kOne, 0, 0};
    layer.channels.push_back(ChannelOf(docwriter::UserMask, {level}));
    return layer;
}

// One pixel of these levels, opaque, under the adjustment: its colours afterwards.
Levels Adjusted(ColourModel model, std::uint16_t depth, const Levels& pixel, LayerRecord adjustment) {
    Levels levels = Composed(Doc(model, depth, 1, {Flat(kOne, pixel), std::move(adjustment)}));
    levels.pop_back();
    return levels;
}

docwriter::Bytes Posterize(std::uint16_t n) { return docwriter::LevelBlock{n}.data(); }

docwriter::Bytes Curves(std::vector<docwriter::PointList> lists) {
    docwriter::CurvesBlock block;
    block.lists = std::move(lists);
    return block.data();
}

TEST(ReferenceAdjustment, PosterizeFloorsBothSteps) {
    struct Case {
        std::uint16_t depth;
        std::uint16_t n;
        std::uint16_t input;
        std::uint16_t expected;
    };
    const Case cases[] = {
        // 13 levels: k = floor(13 v / 256), then floor(255 k / 12) (63.75 gives 63).
        {8, 13, 19, 0}, {8, 13, 20, 21}, {8, 13, 59, 42}, {8, 13, 60, 63}, {8, 13, 255, 255},
        // 3 levels: the input's thresholds are 86 and 171, the middle output floor(127.5).
        {8, 3, 85, 0}, {8, 3, 86, 127}, {8, 3, 170, 127}, {8, 3, 171, 255},
        {16, 3, 21845, 0}, {16, 3, 21846, 32767}, {16, 3, 65535, 65535},
        // Fewer than 2 levels count as 2.
        {8, 1, 127, 0}, {8, 1, 128, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Adjusted(ColourModel::Grey, c.depth, {c.input}, AdjustmentLayer("Apos", Posterize(c.n))),
                  Levels{c.expected})
            << c.depth << " bits, " << c.n << " levels, input " << c.input;
    }
}

TEST(ReferenceAdjustment, LevelsInTwoIntegerStages) {
    docwriter::LevelsBlock block;
    block.records[0] = {0, 128, 0, 255, 100};
    block.records[1] = {20, 220, 10, 240, 100};
    // Red: x = 2/200 is kept as 3/255, 10 + 230 · 3/255 = 12.71 (12.30 straight); then record 0:
    // 13 · 255/128 = 25.90. The other order would give 38. Green and blue take record 0 alone.
    EXPECT_EQ(Adjusted(ColourModel::Rgb, 8, {22, 100, 200}, AdjustmentLayer("Alev", block.data())),
              (Levels{26, 199, 255}));
    // Greyscale takes record 1 alone. Gamma 0.67: x = 20/200 is kept as 26/255, to the power
    // 1/0.67: 0.03313, 10 + 230 · 0.03313 = 17.62 (17.40 straight).
    block.records[1].gamma = 67;
    EXPECT_EQ(Adjusted(ColourModel::Grey, 8, {40}, AdjustmentLayer("Alev", block.data())), Levels{18});
}

TEST(ReferenceAdjustment, CurvesThroughTheirPoints) {
    struct Case {
        std::string what;
        ColourModel model;
        std::vector<docwriter::PointList> lists;
        Levels input;
        Levels expected;
    };
    // Points are output first, then input.
    const docwriter::PointList line{1, {{0, 50}, {255, 200}}, {}};
    const docwriter::PointList bent{1, {{200, 128}, {0, 0}, {255, 255}}, {}};
    const docwriter::PointList inverse{0, {{255, 0}, {0, 255}}, {}};
    const Case cases[] = {
        // 255 (v - 50) / 150, held at the ends: 85, and 127.5 to even.
        {"two points", ColourModel::Grey, {line}, {100}, {85}},
        {"two points, a half", ColourModel::Grey, {line}, {125}, {128}},
        {"below the first point", ColourModel::Grey, {line}, {30}, {0}},
        {"above the last point", ColourModel::Grey, {line}, {220}, {255}},
        // M1 = 6 (55/127 - 200/128) / 510 = -0.013287; at 64, a = b = 1/2:
        // 100 + 0.375 · 0.013287 · 128² / 6 = 113.61; at 192: 241.08.
        {"spline, first segment", ColourModel::Grey, {bent}, {64}, {114}},
        {"spline, second segment", ColourModel::Grey, {bent}, {192}, {241}},
        {"grey from index 0 without index 1", ColourModel::Grey, {inverse}, {100}, {155}},
        // K's own curve 128 v / 255 first (100.39), then the composite's inverse on all four.
        {"CMYK, composite on black too", ColourModel::Cmyk, {inverse, {4, {{0, 0}, {128, 255}}, {}}}, {10, 20, 30, 200},
         {245, 235, 225, 155}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Adjusted(c.model, 8, c.input, AdjustmentLayer("Acrv", Curves(c.lists))), c.expected) << c.what;
    }
}

TEST(ReferenceAdjustment, ExposureOneStopInPurePowers) {
    const LayerRecord exposure = AdjustmentLayer("Aexp", docwriter::ExposureBlock{1, 1.0f, 0.0f, 1.0f}.data());
    // (128/255)^2.2 = 0.21953, doubled, to the power 1/2.2: 0.68786 -> 175.40.
    EXPECT_EQ(Adjusted(ColourModel::Rgb, 8, {128, 128, 128}, exposure), (Levels{175, 175, 175}));
    // Greyscale's power is 1.75: 0.74591 -> 190.21.
    EXPECT_EQ(Adjusted(ColourModel::Grey, 8, {128}, exposure), Levels{190});
}

TEST(ReferenceAdjustment, LegacyBrightnessOnEitherSideOfTheStretch) {
    struct Case {
        std::string what;
        LayerRecord layer;
        std::uint16_t expected;
    };
    const auto fields = [](std::int16_t b, std::int16_t c) {
        return AdjustmentLayer("Abri", docwriter::BrightnessBlock{b, c, 127, 0}.data());
    };
    docwriter::BrightnessDescriptor legacy;
    legacy.items = docwriter::BrightnessItems(20, 50, true);
    const Case cases[] = {
        // Contrast 50: q = 2, (100 + 20 - 127) · 2 + 127 = 113; brightness after would give 93.
        {"positive contrast", fields(20, 50), 113},
        // Contrast -50: q = 0.5, (100 - 127) · 0.5 + 127 + 20 = 133.5, to even; before would give 123.5.
        {"negative contrast", fields(20, -50), 134},
        // The descriptor's items, not the fixed fields beside it.
        {"descriptor saying legacy", AdjustmentLayer({{"Abcd", legacy.data()}, {"Abri", fields(0, 0).adjustmentBlocks[0].data}}),
         113},
    };
    for (const Case& c : cases) EXPECT_EQ(Adjusted(ColourModel::Grey, 8, {100}, c.layer), Levels{c.expected}) << c.what;
}

TEST(ReferenceAdjustment, HueTurnsInTheHexcone) {
    const auto turned = [](std::int16_t degrees) {
        docwriter::HueBlock block;
        block.hue = degrees;
        return AdjustmentLayer("Ahue", block.data());
    };
    EXPECT_EQ(Adjusted(ColourModel::Rgb, 8, {255, 0, 0}, turned(120)), (Levels{0, 255, 0}));
    EXPECT_EQ(Adjusted(ColourModel::Rgb, 8, {255, 0, 0}, turned(-120)), (Levels{0, 0, 255}));
    // Half way to yellow: the middle channel 127.5, to even.
    EXPECT_EQ(Adjusted(ColourModel::Rgb, 8, {255, 0, 0}, turned(30)), (Levels{255, 128, 0}));
    // h = (50 - 100) / 150 taken to 5.667, turned by 1 to 0.667: green the middle channel, 150.
    EXPECT_EQ(Adjusted(ColourModel::Rgb, 8, {200, 50, 100}, turned(60)), (Levels{200, 150, 50}));
}

TEST(ReferenceAdjustment, ThresholdOnIntegerLuminance) {
    // (30 · 100 + 59 · 150 + 11 · 200 + 50) / 100 = 141; a luminance of 140.5 rounded would be 140.
    const auto threshold = [](std::uint16_t t) { return AdjustmentLayer("Athr", docwriter::LevelBlock{t}.data()); };
    EXPECT_EQ(Adjusted(ColourModel::Rgb, 8, {100, 150, 200}, threshold(141)), (Levels{255, 255, 255}));
    EXPECT_EQ(Adjusted(ColourModel::Rgb, 8, {100, 150, 200}, threshold(142)), (Levels{0, 0, 0}));
}

TEST(ReferenceAdjustment, BlendModeAndFill) {
    struct Case {
        std::string key;
        std::uint8_t fill;
        std::uint16_t expected;
    };
    // An invert over 100: the source is 155.
    const Case cases[] = {
        // 100 · 155 / 255 = 60.78.
        {"mul ", 255, 61},
        // Fill multiplies like opacity, colour dodge included: B = 1, 100 + 155 · 128/255 = 177.80
        // (folded into the colour it would be 100 / (1 - 77.80/255) = 143.90).
        {"div ", 128, 178},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Adjusted(ColourModel::Grey, 8, {100}, With(AdjustmentLayer("Ainv"), c.key, 255, c.fill)),
                  Levels{c.expected})
            << c.key;
    }
}

TEST(ReferenceAdjustment, GroupsSetWhatTheAdjustmentSees) {
    struct Case {
        std::string what;
        std::string groupKey;
        std::uint8_t fill;
        Levels expected;  // colour and alpha of both columns
    };
    // 100 everywhere under a group that draws 200 in column 1 only, then inverts.
    const Case cases[] = {
        // An isolated group's canvas is transparent in column 0: the invert changes nothing there.
        {"isolated", "norm", 255, {100, 255, 55, 255}},
        {"pass-through", "pass", 255, {155, 255, 55, 255}},
        // Below full fill a pass-through group is isolated too: 100 + (55 - 100) · 128/255 = 77.41.
        {"pass-through at fill 128", "pass", 128, {100, 255, 77, 255}},
    };
    for (const Case& c : cases) {
        LayerRecord group = GroupClose(c.groupKey);
        group.fill = c.fill;
        const Image image = Compose(Grey(2, {Flat({0, 0, 1, 2}, {100}), GroupEnd(), Flat({0, 1, 1, 2}, {200}),
                                             AdjustmentLayer("Ainv"), group}));
        Levels both = At(image, 0);
        for (const std::uint16_t level : At(image, 1)) both.push_back(level);
        EXPECT_EQ(both, c.expected) << c.what;
    }
    // Over nothing at the top the composite stays transparent, its colour 0.
    EXPECT_EQ(Composed(Grey(1, {AdjustmentLayer("Ainv")})), (Levels{0, 0}));
}

TEST(ReferenceAdjustment, ClippedToALayer) {
    // A base of 200 at alpha 128 over 100, an invert clipped to it.
    LayerRecord base = Flat(kOne, {200}, 128);
    const LayerRecord invert = Clipped(AdjustmentLayer("Ainv"));
    // On the base's canvas only the base turns to 55, and the canvas draws at 128/255: 77.41.
    EXPECT_EQ(Composed(Grey(1, {Flat(kOne, {100}), base, invert})), (Levels{77, 255}));
    // Without "Lclb" the base draws (150.20, kept as 150) and the invert acts on the composite
    // within the base's shape: 150 + (105 - 150) · 128/255 = 127.41.
    base.clipsAsGroup = 0;
    EXPECT_EQ(Composed(Grey(1, {Flat(kOne, {100}), base, invert})), (Levels{127, 255}));
}

TEST(ReferenceAdjustment, AdjustmentAsClippingBase) {
    struct Case {
        std::string what;
        LayerRecord base;
        LayerRecord clipped;
        std::uint16_t expected;
    };
    // Over 100, a base masked at 128; an opaque 200 clipped to it.
    const LayerRecord invert = Masked(AdjustmentLayer("Ainv"), 128);
    const LayerRecord layer = Clipped(Flat(kOne, {200}));
    LayerRecord unfilled = invert;
    unfilled.fill = 0;
    LayerRecord notAsGroup = invert;
    notAsGroup.clipsAsGroup = 0;
    const Case cases[] = {
        // The invert: 100 + 55 · 128/255 = 127.61, kept as 128; the layer within the base's mask:
        // 128 + 72 · 128/255 = 164.14.
        {"invert", invert, layer, 164},
        {"whatever Lclb says", notAsGroup, layer, 164},
        // A base that draws nothing still limits its clipped layers: 100 + 100 · 128/255 = 150.20.
        {"passed over", Masked(AdjustmentLayer("Abal"), 128), layer, 150},
        {"fill 0, not part of the clip", unfilled, layer, 150},
        // An invert clipped to the invert: 128 + (127 - 128) · 128/255 = 127.50.
        {"adjustment clipped to it", invert, Clipped(AdjustmentLayer("Ainv")), 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Composed(Grey(1, {Flat(kOne, {100}), c.base, c.clipped})), (Levels{c.expected, 255})) << c.what;
    }
}

TEST(ReferenceAdjustment, DecidesKindAndCase) {
    struct Case {
        std::string what;
        ColourModel model;
        std::uint16_t depth;
        std::vector<StoredBlock> blocks;
        AdjustmentDecision expected;
    };
    using enum AdjustmentStatus;
    const auto levels = [](std::size_t record, std::uint16_t gamma) {
        docwriter::LevelsBlock block;
        block.records[record].gamma = gamma;
        return block;
    };
    docwriter::LevelsBlock version3;
    version3.version = 3;
    docwriter::LevelsBlock longExtension;
    longExtension.recordCount = 100;
    docwriter::CurvesBlock tables;
    tables.tableFlag = 1;
    docwriter::CurvesBlock version2;
    version2.version = 2;
    docwriter::CurvesBlock runsPast;
    runsPast.lists = {{1, {{0, 0}, {255, 255}}, 10}};
    runsPast.extraPart = false;
    docwriter::BrightnessDescriptor modern;
    docwriter::BrightnessDescriptor unknownType;
    unknownType.items = docwriter::BrightnessItems(0, 0, true);
    unknownType.items.insert(unknownType.items.begin(), docwriter::DescriptorItem{"Nm  ", "TEXT", {0, 0, 0, 0}, {}});
    docwriter::HueBlock colorize;
    colorize.colorize = 1;
    docwriter::HueBlock rangesAndMaster;
    rangesAndMaster.ranges[2].saturation = 10;
    rangesAndMaster.saturation = 5;
    docwriter::HueBlock master;
    master.lightness = -5;
    docwriter::HueBlock version1;
    version1.version = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ColourModel rgb = ColourModel::Rgb;
    const Case cases[] = {
        {"invert", rgb, 8, {{"Ainv", {}}}, {"Ainv", Applied, ""}},
        {"an earlier key first", rgb, 8, {{"Abal", {}}, {"Ainv", {}}}, {"Ainv", Applied, ""}},
        {"not solved", rgb, 8, {{"Abal", {}}}, {"Abal", PassedOver, "adjustment-balance"}},
        {"32 bits", rgb, 32, {{"Ainv", {}}}, {"Ainv", PassedOver, "adjustment-32bit"}},
        {"levels, gamma above 1", rgb, 8, {{"Alev", levels(2, 150).data()}},
         {"Alev", Approximate, "adjustment-levels-gamma-toe"}},
        {"levels, gamma above 1 in a greyscale composite record", ColourModel::Grey, 8,
         {{"Alev", levels(0, 150).data()}}, {"Alev", Applied, ""}},
        {"levels, gamma above 1 in a record not used", rgb, 8, {{"Alev", levels(7, 150).data()}}, {"Alev", Applied, ""}},
        {"levels, version", rgb, 8, {{"Alev", version3.data()}}, {"Alev", PassedOver, "adjustment-levels-version"}},
        {"levels, cut in the records", rgb, 8, {{"Alev", docwriter::Truncate(levels(0, 100).data(), 291)}},
         {"Alev", PassedOver, "adjustment-malformed"}},
        {"levels, extension records past the end", rgb, 8, {{"Alev", longExtension.data()}},
         {"Alev", PassedOver, "adjustment-malformed"}},
        {"curves, tables", rgb, 8, {{"Acrv", tables.data()}}, {"Acrv", PassedOver, "adjustment-curves-table"}},
        {"curves, version", rgb, 8, {{"Acrv", version2.data()}}, {"Acrv", PassedOver, "adjustment-curves-version"}},
        {"curves, points past the end", rgb, 8, {{"Acrv", runsPast.data()}}, {"Acrv", PassedOver, "adjustment-malformed"}},
        {"exposure, CMYK", ColourModel::Cmyk, 8, {{"Aexp", docwriter::ExposureBlock{}.data()}},
         {"Aexp", PassedOver, "adjustment-exposure-cmyk"}},
        {"exposure, not finite", rgb, 8, {{"Aexp", docwriter::ExposureBlock{1, 0, 0, nan}.data()}},
         {"Aexp", PassedOver, "adjustment-malformed"}},
        {"exposure, cut", rgb, 8, {{"Aexp", docwriter::Truncate(docwriter::ExposureBlock{}.data(), 13)}},
         {"Aexp", PassedOver, "adjustment-malformed"}},
        {"brightness, modern", rgb, 8, {{"Abri", docwriter::BrightnessBlock{}.data()}, {"Abcd", modern.data()}},
         {"Abcd", PassedOver, "adjustment-brightness-modern"}},
        {"brightness, a type of unknown size", rgb, 8, {{"Abcd", unknownType.data()}},
         {"Abcd", PassedOver, "adjustment-brightness-modern"}},
        {"brightness, fixed fields cut", rgb, 8, {{"Abri", docwriter::Truncate(docwriter::BrightnessBlock{}.data(), 6)}},
         {"Abri", PassedOver, "adjustment-malformed"}},
        {"hue, greyscale", ColourModel::Grey, 8, {{"Ahue", docwriter::HueBlock{}.data()}},
         {"Ahue", PassedOver, "adjustment-hue-notrgb"}},
        {"hue, colorize", rgb, 8, {{"Ahue", colorize.data()}}, {"Ahue", Approximate, "adjustment-hue-colorize"}},
        {"hue, ranges before master", rgb, 8, {{"Ahu1", rangesAndMaster.data()}},
         {"Ahu1", PassedOver, "adjustment-hue-ranges"}},
        {"hue, master lightness", rgb, 8, {{"Ahue", master.data()}}, {"Ahue", PassedOver, "adjustment-hue-master-sl"}},
        {"hue, version", rgb, 8, {{"Ahue", version1.data()}}, {"Ahue", PassedOver, "adjustment-hue-version"}},
        {"hue, without its trailing part", rgb, 8, {{"Ahue", docwriter::Truncate(docwriter::HueBlock{}.data(), 100)}},
         {"Ahue", Applied, ""}},
        {"hue, cut in the ranges", rgb, 8, {{"Ahue", docwriter::Truncate(docwriter::HueBlock{}.data(), 99)}},
         {"Ahue", PassedOver, "adjustment-malformed"}},
        {"threshold, CMYK", ColourModel::Cmyk, 8, {{"Athr", docwriter::LevelBlock{}.data()}},
         {"Athr", PassedOver, "adjustment-threshold-cmyk"}},
        {"posterize, cut", rgb, 8, {{"Apos", {4}}}, {"Apos", PassedOver, "adjustment-malformed"}},
    };
    for (const Case& c : cases) {
        const Document document = Doc(c.model, c.depth, 1, {AdjustmentLayer(c.blocks)});
        const std::optional<AdjustmentDecision> decision = DecideAdjustment(document, 0);
        ASSERT_TRUE(decision.has_value()) << c.what;
        EXPECT_EQ(decision->key, c.expected.key) << c.what;
        EXPECT_EQ(decision->status, c.expected.status) << c.what;
        EXPECT_EQ(decision->caseName, c.expected.caseName) << c.what;
    }

    LayerRecord group = GroupClose("norm");
    group.adjustmentBlocks = {{"Ainv", {}}};
    const Document others = Grey(1, {AdjustmentLayer("Xinv"), GroupEnd(), group});
    EXPECT_FALSE(DecideAdjustment(others, 0).has_value()) << "no adjustment key";
    EXPECT_FALSE(DecideAdjustment(others, 2).has_value()) << "a group's record";
}

}  // namespace
}  // namespace composeref
