// The reference compositor against pixels worked out by hand, where a slip in it would otherwise hide.
#include "tests/compose/reference_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/compose/reference_test_records.h"

namespace composeref {
namespace {

using namespace fixture;

// One pixel's light level, as 32-bit documents store it.
LayerChannel LightChannel(std::int16_t id, float level) { return {id, docwriter::Plane(std::vector<float>{level})}; }

TEST(ReferenceModel, NormalLayerWithOpacityAndFill) {
    struct Case {
        std::string what;
        Document document;
        Levels expected;
    };
    auto over = [](std::uint16_t depth, Levels backdrop, LayerRecord layer) {
        return Doc(ColourModel::Grey, depth, 1, {Flat(kOne, backdrop), std::move(layer)});
    };
    LayerRecord light;
    light.bounds = kOne;
    light.channels = {LightChannel(0, 0.75f), LightChannel(docwriter::Transparency, 0.5f)};
    const Case cases[] = {
        // αs = 128/255 over nothing: the colour as stored, the alpha the opacity.
        {"over transparent", Grey(1, {With(Flat(kOne, {200}), "norm", 128)}), {200, 128}},
        // αs = 230/255 · 204/255 = 0.7213; 0.7213 · 200 + 0.2787 · 10 = 147.10
        {"fill over opaque", over(8, {10}, With(Flat(kOne, {200}, 230), "norm", 255, 204)), {147, 255}},
        // αs = 230/255 · 128/255 · 204/255 = 0.3621; 0.3621 · 200 + 0.6379 · 10 = 78.82
        {"opacity and fill", over(8, {10}, With(Flat(kOne, {200}, 230), "norm", 128, 204)), {79, 255}},
        // αs = 60000/65535 · 128/255 · 204/255 = 0.3676; 0.3676 · 50000 + 0.6324 · 1000 = 19014.98
        {"16 bits", over(16, {1000}, With(Flat(kOne, {50000}, 60000), "norm", 128, 204)), {19015, 65535}},
        // Light levels enter as they are: 0.75 · 65535 = 49151.25; 0.5 · 65535 = 32767.5, to even.
        {"32 bits", Doc(ColourModel::Grey, 32, 1, {light}), {49151, 32768}},
    };
    for (const Case& c : cases) EXPECT_EQ(Composed(c.document), c.expected) << c.what;
}

TEST(ReferenceModel, EveryLayerIsRoundedBeforeTheNext) {
    // 255 under 180 at 100/255: 225.59, kept as 226; then 0 at 128/255: 226 · 127/255 = 112.56. Without
    // the rounding in between it would be 225.59 · 127/255 = 112.35.
    const Document document = Grey(1, {Flat(kOne, {255}), Flat(kOne, {180}, 100), Flat(kOne, {0}, 128)});
    EXPECT_EQ(Composed(document), (Levels{113, 255}));
}

TEST(ReferenceModel, BlendDepartures) {
    struct Case {
        std::string key;
        std::uint16_t backdrop;
        std::uint16_t source;
        std::uint8_t fill;
        std::uint16_t expected;
    };
    // An opaque source over an opaque backdrop leaves B(Cb, Cs) itself.
    const Case cases[] = {
        {"vLit", 255, 0, 255, 0},      // 2 Cs = 0 wins over Cb = 1
        {"vLit", 0, 255, 255, 255},    // 2 Cs - 1 = 1 wins over Cb = 0
        {"vLit", 200, 100, 255, 185},  // 1 - (55/255) / (200/255) = 0.725 -> 184.88
        {"hMix", 200, 55, 255, 255},   // a tie: the backdrop is above one half
        {"hMix", 55, 200, 255, 0},     // a tie: the backdrop is below one half
        {"hMix", 100, 156, 255, 255},
        {"hMix", 100, 154, 255, 0},
        {"div ", 0, 255, 255, 0},      // Cb = 0 before Cs = 1
        {"div ", 10, 255, 255, 255},
        {"idiv", 255, 0, 255, 255},    // Cb = 1 before Cs = 0
        {"idiv", 250, 0, 255, 0},
        {"sLit", 128, 64, 255, 96},    // Cb - (1 - 2 Cs) Cb (1 - Cb) = 96.25
        {"sLit", 40, 200, 255, 74},    // D = ((16 Cb - 12) Cb + 4) Cb for Cb <= 1/4: 74.38
        {"sLit", 128, 200, 255, 158},  // D = sqrt(Cb): 157.95
        // Fill folded into the colour: 100 + 200 · 128/255 = 200.39 (into the alpha it would be 177.80).
        {"lddg", 100, 200, 128, 200},
    };
    for (const Case& c : cases) {
        const Document document = Grey(1, {Flat(kOne, {c.backdrop}), With(Flat(kOne, {c.source}), c.key, 255, c.fill)});
        EXPECT_EQ(Composed(document), (Levels{c.expected, 255})) << c.key << " " << c.backdrop << " " << c.source;
    }
}

TEST(ReferenceModel, PassThroughGroupInterpolatesPremultiplied) {
    // Multiply of 100 onto 200: 78.43, kept as 78. Pass-through at 128/255 goes from 200 toward 78 by
    // k = 0.502: 138.76. Isolated, the multiply meets nothing and the group draws 100 at 0.502: 149.80.
    auto document = [](const std::string& groupKey) {
        return Grey(1, {Flat(kOne, {200}), GroupEnd(), With(Flat(kOne, {100}), "mul "), GroupClose(groupKey, 128)});
    };
    EXPECT_EQ(Composed(document("pass")), (Levels{139, 255}));
    EXPECT_EQ(Composed(document("norm")), (Levels{150, 255}));
}

TEST(ReferenceModel, ClippingBaseKeepsItsAlpha) {
    LayerRecord base = Flat(kOne, {50}, 128);
    const LayerRecord clipped = Clipped(With(Flat(kOne, {220}), "norm", 128));
    // Onto the base's canvas: 50 + (220 - 50) · 128/255 = 135.33, its alpha 128 kept.
    EXPECT_EQ(Composed(Grey(1, {base, clipped})), (Levels{135, 128}));
    // Without "Lclb" it draws onto the composite, its αs also times the base's 128/255:
    // (128/255)² = 0.252; alpha 160.00, colour 118.27.
    base.clipsAsGroup = 0;
    EXPECT_EQ(Composed(Grey(1, {base, clipped})), (Levels{118, 160}));
}

TEST(ReferenceModel, PassThroughBaseIsRecolouredWhereItDrew) {
    // Multiply of 200 at 128/255 onto 100: 89.17, kept as 89. The group's own colour inside its
    // coverage 128/255 is then (89 - 100 · 127/255) / (128/255) = 78.09 (200 alone would be its
    // isolated colour); the clipped 50 at 128/255 moves it to 63.99, kept as 64, drawn over 100
    // at 128/255: 81.93.
    const Document document = Grey(1, {Flat(kOne, {100}), GroupEnd(), With(Flat(kOne, {200}, 128), "mul "),
                                       GroupClose("pass"), Clipped(With(Flat(kOne, {50}), "norm", 128))});
    EXPECT_EQ(Composed(document), (Levels{82, 255}));
}

TEST(ReferenceModel, KnockoutInIsolatedGroupReachesTransparent) {
    const Rect two{0, 0, 1, 2};
    LayerRecord punch = With(GreyRow(two, {90, 90}, Levels{255, 128}), "norm", 255, 0);
    punch.knockout = 1;
    const Document document = Grey(2, {Flat(two, {30}), GroupEnd(), Flat(two, {200}), punch, GroupClose("norm")});
    const Image image = Compose(document);
    // Full coverage: a hole through the group down to the layer under it.
    EXPECT_EQ(At(image, 0), (Levels{30, 255}));
    // Half coverage: the group keeps 200 at alpha 127 (from 255 toward nothing by 128/255), drawn
    // over 30: 200 · 127/255 + 30 · 128/255 = 114.67.
    EXPECT_EQ(At(image, 1), (Levels{115, 255}));
}

TEST(ReferenceModel, MaskWithInversionAndDensity) {
    const Rect two{0, 0, 1, 2};
    struct Case {
        std::string what;
        LayerRecord layer;
        Levels alphas;  // of columns 0 and 1
    };
    const LayerRecord bare = Flat(two, {100});
    // Mask sample 64 at column 0, default 255 at column 1, inverted, density 128/255:
    // 1 - (64/255) · (128/255) = 0.8740 -> 222.87; outside, 1 - 128/255 -> 127.
    LayerRecord user = bare;
    user.mask = MaskData{kOne, 255, kMaskInverted};
    user.channels.push_back(ChannelOf(docwriter::UserMask, {64}));
    user.userDensity = 128;
    user.vectorDensity = 0;
    // The same mask rendered from other data takes the vector density: 0 leaves no mask at all.
    LayerRecord vector = user;
    vector.mask->flags |= kMaskFromOtherData;
    // With its part of the mask data and its channel, -3 replaces -2, with its own flags (not
    // inverted) and the user density: 255 at column 0 stays 1; its default 0 at column 1 becomes
    // 1 - 128/255 -> 127.
    LayerRecord second = user;
    second.secondMask = SecondMaskData{0, 0, kOne};
    second.channels.push_back(ChannelOf(kSecondMask, {255}));
    const Case cases[] = {
        {"user mask", user, {223, 127}},
        {"rendered from other data", vector, {255, 255}},
        {"second mask", second, {255, 127}},
    };
    for (const Case& c : cases) {
        const Image image = Compose(Grey(2, {c.layer}));
        EXPECT_EQ((Levels{At(image, 0)[1], At(image, 1)[1]}), c.alphas) << c.what;
    }
}

TEST(ReferenceModel, BlendIfRamps) {
    // Source entry 50, 100, 180, 220 over nothing: a ramp up to 100, flat to 180, down to 220.
    LayerRecord ramps = GreyRow({0, 0, 1, 4}, {60, 140, 210, 230});
    ramps.blendingRanges = {50, 100, 180, 220, 0, 0, 255, 255};
    const Image image = Compose(Grey(4, {ramps}));
    const Levels expected[] = {{60, 51}, {140, 255}, {210, 64}, {0, 0}};  // weights 0.2, 1, 0.25, 0
    for (std::size_t x = 0; x < 4; ++x) EXPECT_EQ(At(image, x), expected[x]) << x;

    // A destination ramp 0 .. 128 over a backdrop of 64: weight 0.5, 200 · 0.5 + 64 · 0.5 = 132.
    LayerRecord onBackdrop = Flat(kOne, {200});
    onBackdrop.blendingRanges = {0, 0, 255, 255, 0, 128, 255, 255};
    EXPECT_EQ(Composed(Grey(1, {Flat(kOne, {64}), onBackdrop})), (Levels{132, 255}));
}

TEST(ReferenceModel, GroupMarkersOutOfBalance) {
    // A closing record with nothing open is an empty group; what is clipped to it draws nothing.
    EXPECT_EQ(Composed(Grey(1, {Flat(kOne, {77}), GroupClose("norm"), Clipped(Flat(kOne, {200}))})),
              (Levels{77, 255}));
    // A group left open is closed at the top as pass-through: the multiply meets the backdrop,
    // 200 · 100/255 = 78.43.
    EXPECT_EQ(Composed(Grey(1, {Flat(kOne, {200}), GroupEnd(), With(Flat(kOne, {100}), "mul ")})),
              (Levels{78, 255}));
}

TEST(ReferenceModel, CmykLuminosityTakesBlackFromTheSource) {
    // Lum of the stored C, M, Y: backdrop 140.61, source 120; the backdrop moves by -20.61 and the
    // source's K comes along.
    const Document document =
        Doc(ColourModel::Cmyk, 8, 1, {Flat(kOne, {100, 150, 201, 50}), With(Flat(kOne, {120, 120, 120, 220}), "lum ")});
    EXPECT_EQ(Composed(document), (Levels{79, 129, 180, 220, 255}));
}

TEST(ReferenceModel, DeliveredWithAndWithoutAlpha) {
    const Document document = Grey(1, {With(Flat(kOne, {200}), "norm", 128)});
    const Image composite = Compose(document);
    EXPECT_EQ(At(Delivered(document, composite, true), 0), (Levels{200, 128}));
    // Matted with white: 200 · 128/255 + 127 = 227.39.
    EXPECT_EQ(At(Delivered(document, composite, false), 0), (Levels{227}));
}

TEST(ReferenceModel, RefusesRecordsThatDoNotFit) {
    struct Case {
        std::string what;
        Document document;
    };
    LayerRecord shortChannel = Flat({0, 0, 1, 2}, {1});
    shortChannel.channels[0] = ChannelOf(0, {1});
    LayerRecord light = Flat(kOne, {1});
    light.channels[0] = LightChannel(0, 0.5f);
    LayerRecord masked = Flat(kOne, {1});
    masked.mask = MaskData{{0, 0, 2, 2}, 0, 0};
    masked.channels.push_back(ChannelOf(docwriter::UserMask, {1}));
    const Case cases[] = {
        {"depth", Doc(ColourModel::Grey, 12, 1, {Flat(kOne, {1})})},
        {"blend key", Grey(1, {With(Flat(kOne, {1}), "no")})},
        {"samples short of the bounds", Grey(2, {shortChannel})},
        {"samples short of the mask", Grey(1, {masked})},
        {"level above 255", Grey(1, {Flat(kOne, {256})})},
        {"light levels at 8 bits", Grey(1, {light})},
    };
    for (const Case& c : cases) EXPECT_THROW(Compose(c.document), std::invalid_argument) << c.what;
}

}  // namespace
}  // namespace composeref
