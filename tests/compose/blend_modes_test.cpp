// The blend keys, fill folding and B(Cb, Cs) of every mode: edges, departures and whole-pixel modes by hand.
#include "compose/blend_modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "document/big_endian.h"

namespace compose_test {
namespace {

using imbrel::BlendMode;
using imbrel::ColourModel;

// The count holds only while Luminosity is the last enumerator and the values run from 0 without
// gaps. The sweeps over every mode use it as their bound, and the out-of-range test uses it as the
// first value past the end. A mode added after Luminosity would be skipped by the sweeps and would
// make that out-of-range value a real mode.
constexpr int kModeCount = static_cast<int>(BlendMode::Luminosity) + 1;

// Reads exactly four bytes through the pointer and doesn't look for a terminator, so keys with
// embedded NULs such as "mul\0" keep all their bytes. The text must be at least four bytes long.
std::uint32_t Key(const char* text) { return imbrel::BigEndian32At(reinterpret_cast<const std::uint8_t*>(text)); }

// Backdrop and source must have the same length, since only the backdrop's length sets the size of
// the output and the number of pixels. The defaults describe a fully filled source on 8-bit
// levels.
std::vector<double> Blend(BlendMode mode, ColourModel model, const std::vector<double>& backdrop,
                          const std::vector<double>& source, double fill = 1, double top = 255) {
    // Every expected value lies in 0 to 1, so a value the span leaves unwritten stays at -1 and
    // fails the comparison.
    std::vector<double> blended(backdrop.size(), -1);
    // Twelve values make 12 grey, 4 RGB or 3 CMYK pixels. The division drops a remainder, so the
    // vectors must hold whole pixels.
    const auto pixels = static_cast<std::int32_t>(backdrop.size() / imbrel::ColourChannels(model));
    imbrel::BlendSpan(mode, model, backdrop.data(), source.data(), blended.data(), pixels, fill, top);
    return blended;
}

void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected) {
    // A size mismatch returns from this helper before the loop can index past the shorter vector.
    // It does not stop the calling test, which goes on to its next case.
    ASSERT_EQ(actual.size(), expected.size());
    // The tolerance absorbs rounding in sums such as 0.362, which binary doubles cannot hold
    // exactly, yet it is far smaller than one 16-bit level.
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "value " << i;
}

// "diss" gives the same result as an unknown key. The near misses show that case and the trailing
// space both count: "mul " is Multiply, while "mul\0" falls back to Normal.
TEST(BlendModeOfKeyTest, EveryKeyOfTheTable) {
    const struct {
        const char* key;
        BlendMode mode;
    } cases[] = {
        {"norm", BlendMode::Normal},      {"pass", BlendMode::PassThrough}, {"diss", BlendMode::Normal},
        {"mul ", BlendMode::Multiply},    {"scrn", BlendMode::Screen},      {"dark", BlendMode::Darken},
        {"lite", BlendMode::Lighten},     {"diff", BlendMode::Difference},  {"smud", BlendMode::Exclusion},
        {"fsub", BlendMode::Subtract},    {"fdiv", BlendMode::Divide},      {"lddg", BlendMode::LinearDodge},
        {"lbrn", BlendMode::LinearBurn},  {"div ", BlendMode::ColorDodge},  {"idiv", BlendMode::ColorBurn},
        {"hLit", BlendMode::HardLight},   {"over", BlendMode::Overlay},     {"sLit", BlendMode::SoftLight},
        {"vLit", BlendMode::VividLight},  {"lLit", BlendMode::LinearLight}, {"pLit", BlendMode::PinLight},
        {"hMix", BlendMode::HardMix},     {"dkCl", BlendMode::DarkerColor}, {"lgCl", BlendMode::LighterColor},
        {"hue ", BlendMode::Hue},         {"sat ", BlendMode::Saturation},  {"colr", BlendMode::Color},
        {"lum ", BlendMode::Luminosity},
        // Unknown keys, near misses of known ones included.
        {"xxxx", BlendMode::Normal},      {"Norm", BlendMode::Normal},      {"mul\0", BlendMode::Normal},
        {"hue\0", BlendMode::Normal},     {"lumi", BlendMode::Normal},      {"\0\0\0\0", BlendMode::Normal},
    };
    for (const auto& c : cases) {
        // The explicit length keeps NUL bytes in the trace. Built from the pointer alone, the
        // all-NUL key would show as an empty string.
        SCOPED_TRACE(std::string(c.key, 4));
        EXPECT_EQ(imbrel::BlendModeOfKey(Key(c.key)), c.mode);
    }
}

// One backdrop value and one source value are enough for a separable mode, because each channel is
// blended without looking at the others. The last two members have defaults, so only the hard mix
// rows that need another fill or level grid spell them out.
struct ValueCase {
    const char* what;
    BlendMode mode;
    double cb;
    double cs;
    double expected;
    double fill = 1;
    // The highest level of the grid the values come from, 255 or 65535. Hard mix needs it to tell
    // a tie from a sum that is one level short.
    double top = 255;
};

// Each case runs in every model over two pixels holding it in every channel, so no value of a span is skipped.
TEST(BlendSpanTest, SeparableModesAtTheirEdges) {
    // The two neighbours of the middle on the 8-bit grid. 127 + 128 = 255, so one of each adds up
    // to exactly full scale, which is the hard mix tie.
    constexpr double l127 = 127.0 / 255;
    constexpr double l128 = 128.0 / 255;
    // Dodge and burn look at the backdrop first, so burning white with black stays 1; vivid light
    // looks at the source first, so the same pair gives 0. A hard mix tie goes to 1 when the
    // backdrop is at least 1/2; 0.5 with 127/255 still counts as a tie though it is half a level
    // short. Below fill 1 hard mix is (cb + fill * cs - fill) / (1 - fill), held to 0..1: for 0.5,
    // 0.5 and fill 1/2 that is (0.75 - 0.5) / 0.5 = 0.5.
    const ValueCase cases[] = {
        {"normal is the source", BlendMode::Normal, 0.25, 0.75, 0.75},
        {"pass-through is the source", BlendMode::PassThrough, 0.25, 0.75, 0.75},
        {"multiply", BlendMode::Multiply, 0.5, 0.25, 0.125},
        {"screen", BlendMode::Screen, 0.5, 0.25, 0.625},
        {"darken", BlendMode::Darken, 0.5, 0.25, 0.25},
        {"lighten", BlendMode::Lighten, 0.5, 0.25, 0.5},
        {"difference", BlendMode::Difference, 0.25, 0.75, 0.5},
        {"exclusion", BlendMode::Exclusion, 0.5, 0.25, 0.5},
        {"subtract stops at 0", BlendMode::Subtract, 0.25, 0.5, 0},
        {"subtract", BlendMode::Subtract, 0.75, 0.25, 0.5},
        {"divide: a black backdrop first", BlendMode::Divide, 0, 0, 0},
        {"divide by a black source", BlendMode::Divide, 0.5, 0, 1},
        {"divide", BlendMode::Divide, 0.25, 0.5, 0.5},
        {"divide stops at 1", BlendMode::Divide, 0.75, 0.5, 1},
        {"linear dodge stops at 1", BlendMode::LinearDodge, 0.75, 0.5, 1},
        {"linear dodge", BlendMode::LinearDodge, 0.25, 0.5, 0.75},
        {"linear burn stops at 0", BlendMode::LinearBurn, 0.25, 0.5, 0},
        {"linear burn", BlendMode::LinearBurn, 0.75, 0.5, 0.25},
        {"colour dodge: a black backdrop first", BlendMode::ColorDodge, 0, 1, 0},
        {"colour dodge by a white source", BlendMode::ColorDodge, 0.25, 1, 1},
        {"colour dodge", BlendMode::ColorDodge, 0.25, 0.5, 0.5},
        {"colour dodge stops at 1", BlendMode::ColorDodge, 0.75, 0.5, 1},
        {"colour burn: a white backdrop first", BlendMode::ColorBurn, 1, 0, 1},
        {"colour burn by a black source", BlendMode::ColorBurn, 0.75, 0, 0},
        {"colour burn", BlendMode::ColorBurn, 0.75, 0.5, 0.5},
        {"colour burn stops at 0", BlendMode::ColorBurn, 0.25, 0.5, 0},
        {"hard light, dark source", BlendMode::HardLight, 0.75, 0.25, 0.375},
        {"hard light, light source", BlendMode::HardLight, 0.25, 0.75, 0.625},
        {"overlay decides by the backdrop", BlendMode::Overlay, 0.25, 0.75, 0.375},
        {"overlay, light backdrop", BlendMode::Overlay, 0.75, 0.25, 0.625},
        {"soft light, dark source", BlendMode::SoftLight, 0.5, 0.25, 0.375},
        {"soft light, dark backdrop uses the polynomial", BlendMode::SoftLight, 0.125, 0.75, 0.234375},
        {"soft light, light backdrop uses the root", BlendMode::SoftLight, 0.5625, 0.75, 0.65625},
        {"vivid light: a black source burns even white", BlendMode::VividLight, 1, 0, 0},
        {"vivid light: a white source dodges even black", BlendMode::VividLight, 0, 1, 1},
        {"vivid light burns a white backdrop to white", BlendMode::VividLight, 1, 0.25, 1},
        {"vivid light dodges a black backdrop to black", BlendMode::VividLight, 0, 0.75, 0},
        {"vivid light burns", BlendMode::VividLight, 0.75, 0.25, 0.5},
        {"vivid light dodges", BlendMode::VividLight, 0.25, 0.75, 0.5},
        {"linear light stops at 0", BlendMode::LinearLight, 0.25, 0.25, 0},
        {"linear light stops at 1", BlendMode::LinearLight, 0.75, 0.75, 1},
        {"linear light", BlendMode::LinearLight, 0.5, 0.625, 0.75},
        {"pin light, dark source", BlendMode::PinLight, 0.75, 0.25, 0.5},
        {"pin light, light source", BlendMode::PinLight, 0.25, 0.75, 0.5},
        {"pin light keeps a lighter backdrop", BlendMode::PinLight, 0.75, 0.75, 0.75},
        {"hard mix above the tie", BlendMode::HardMix, l128, l128, 1},
        {"hard mix below the tie", BlendMode::HardMix, l127, l127, 0},
        {"hard mix tie, light backdrop", BlendMode::HardMix, l128, l127, 1},
        {"hard mix tie, dark backdrop", BlendMode::HardMix, l127, l128, 0},
        {"hard mix tie, white backdrop", BlendMode::HardMix, 1, 0, 1},
        {"hard mix tie, black backdrop", BlendMode::HardMix, 0, 1, 0},
        {"hard mix tie, a backdrop of exactly 1/2", BlendMode::HardMix, 0.5, l127, 1},
        {"hard mix tie on the 16-bit grid", BlendMode::HardMix, 32768.0 / 65535, 32767.0 / 65535, 1, 1, 65535},
        {"hard mix tie on the 16-bit grid, dark", BlendMode::HardMix, 32767.0 / 65535, 32768.0 / 65535, 0, 1, 65535},
        {"hard mix one 16-bit level below the tie", BlendMode::HardMix, 32768.0 / 65535, 32766.0 / 65535, 0, 1, 65535},
        {"hard mix at fill 1/2", BlendMode::HardMix, 0.5, 0.5, 0.5, 0.5},
        {"hard mix at fill 1/2 stops at 0", BlendMode::HardMix, 0.25, 0.25, 0, 0.5},
        {"hard mix at fill 1/2 stops at 1", BlendMode::HardMix, 0.75, 0.75, 1, 0.5},
        {"hard mix below fill 1 has no tie rule", BlendMode::HardMix, l128, l127, (191.5 / 255 - 0.5) / 0.5, 0.5},
        {"hard mix at fill 0 is the backdrop", BlendMode::HardMix, 0.25, 0.75, 0.25, 0},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ColourModel model : {ColourModel::Grey, ColourModel::Rgb, ColourModel::Cmyk}) {
            // Gives 2, 6 and 8 values for the three models. In CMYK the K value goes through the
            // same formula as the other channels.
            const auto values = static_cast<std::size_t>(2 * imbrel::ColourChannels(model));
            const std::vector<double> blended = Blend(c.mode, model, std::vector<double>(values, c.cb),
                                                      std::vector<double>(values, c.cs), c.fill, c.top);
            ExpectValues(blended, std::vector<double>(values, c.expected));
        }
    }
}

TEST(BlendSpanTest, ModesOutsideTheEnumerationDrawAsNormal) {
    ExpectValues(Blend(static_cast<BlendMode>(kModeCount), ColourModel::Rgb, {0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}),
                 {0.4, 0.5, 0.6});
}

// Whole-pixel modes mix the channels of a pixel, so a case needs full pixels, stored channel by
// channel, one pixel after another. The three vectors must have equal lengths that are a multiple
// of the model's channel count.
struct PixelCase {
    const char* what;
    BlendMode mode;
    ColourModel model;
    std::vector<double> backdrop;
    std::vector<double> source;
    std::vector<double> expected;
};

// Worked by hand from SetLum, SetSat and ClipColor; RGB cases that reach ClipColor reach each of its two steps.
TEST(BlendSpanTest, WholePixelModes) {
    // Red over grey 0.5 in Color mode: red has Lum 0.3, so adding 0.2 gives (1.2, 0.2, 0.2) with
    // Lum 0.5. Pulling 1.2 back to 1 scales distances from 0.5 by 0.5 / 0.7, and 0.5 - 0.3 * 0.5 /
    // 0.7 = 2/7.
    constexpr double twoSevenths = 2.0 / 7;
    // Hue: the backdrop's saturation is 0.4, so red becomes (0.4, 0, 0) with Lum 0.12, and adding
    // 0.242 reaches 0.362. Saturation: the backdrop stretched to (0, 0.5, 1) has Lum 0.405; moving
    // it to 0.362 puts the lowest value at -0.043, so distances from 0.362 shrink by 0.362 / 0.405
    // until it is 0. The equal-Lum rows differ only in K, which shows whose pixel was kept.
    const PixelCase cases[] = {
        {"grey hue keeps the backdrop", BlendMode::Hue, ColourModel::Grey, {0.25, 0.75}, {0.5, 0.125}, {0.25, 0.75}},
        {"grey saturation keeps the backdrop", BlendMode::Saturation, ColourModel::Grey, {0.25}, {0.5}, {0.25}},
        {"grey colour keeps the backdrop", BlendMode::Color, ColourModel::Grey, {0.25}, {0.5}, {0.25}},
        {"grey luminosity is the source", BlendMode::Luminosity, ColourModel::Grey, {0.25, 0.75}, {0.5, 0.125},
         {0.5, 0.125}},
        {"grey darker colour", BlendMode::DarkerColor, ColourModel::Grey, {0.25, 0.75}, {0.5, 0.125}, {0.25, 0.125}},
        {"grey lighter colour", BlendMode::LighterColor, ColourModel::Grey, {0.25, 0.75}, {0.5, 0.125}, {0.5, 0.75}},
        // Lum(0.2, 0.4, 0.6) = 0.362; Lum(1, 0, 0) = 0.3.
        {"rgb hue: the source's hue at the backdrop's saturation and Lum", BlendMode::Hue, ColourModel::Rgb,
         {0.2, 0.4, 0.6}, {1, 0, 0}, {0.642, 0.242, 0.242}},
        {"rgb saturation: clipped below 0", BlendMode::Saturation, ColourModel::Rgb, {0.2, 0.4, 0.6}, {1, 0.5, 0},
         {0, 0.362 + 0.095 * 0.362 / 0.405, 0.362 + 0.595 * 0.362 / 0.405}},
        {"rgb saturation of a grey source greys the backdrop", BlendMode::Saturation, ColourModel::Rgb,
         {0.2, 0.4, 0.6}, {0.5, 0.5, 0.5}, {0.362, 0.362, 0.362}},
        {"rgb colour: clipped above 1", BlendMode::Color, ColourModel::Rgb, {0.5, 0.5, 0.5}, {1, 0, 0},
         {1, twoSevenths, twoSevenths}},
        {"rgb luminosity: clipped above 1", BlendMode::Luminosity, ColourModel::Rgb, {1, 0, 0}, {0.5, 0.5, 0.5},
         {1, twoSevenths, twoSevenths}},
        {"rgb luminosity, two pixels", BlendMode::Luminosity, ColourModel::Rgb, {0.5, 0.5, 0.5, 1, 0, 0},
         {0.2, 0.4, 0.6, 0.5, 0.5, 0.5}, {0.362, 0.362, 0.362, 1, twoSevenths, twoSevenths}},
        {"rgb darker colour, two pixels", BlendMode::DarkerColor, ColourModel::Rgb, {0.2, 0.4, 0.6, 1, 0, 0},
         {1, 0, 0, 0.2, 0.4, 0.6}, {1, 0, 0, 1, 0, 0}},
        {"rgb lighter colour, two pixels", BlendMode::LighterColor, ColourModel::Rgb, {0.2, 0.4, 0.6, 1, 0, 0},
         {1, 0, 0, 0.2, 0.4, 0.6}, {0.2, 0.4, 0.6, 0.2, 0.4, 0.6}},
        {"cmyk hue takes K from the backdrop", BlendMode::Hue, ColourModel::Cmyk, {0.2, 0.4, 0.6, 0.9},
         {1, 0, 0, 0.1}, {0.642, 0.242, 0.242, 0.9}},
        {"cmyk saturation takes K from the backdrop", BlendMode::Saturation, ColourModel::Cmyk,
         {0.2, 0.4, 0.6, 0.9}, {0.5, 0.5, 0.5, 0.1}, {0.362, 0.362, 0.362, 0.9}},
        {"cmyk colour takes K from the backdrop", BlendMode::Color, ColourModel::Cmyk, {0.5, 0.5, 0.5, 0.9},
         {1, 0, 0, 0.1}, {1, twoSevenths, twoSevenths, 0.9}},
        {"cmyk luminosity takes K from the source", BlendMode::Luminosity, ColourModel::Cmyk, {1, 0, 0, 0.9},
         {0.5, 0.5, 0.5, 0.1}, {1, twoSevenths, twoSevenths, 0.1}},
        {"cmyk darker colour ignores K and picks it", BlendMode::DarkerColor, ColourModel::Cmyk,
         {0.2, 0.4, 0.6, 0}, {1, 0, 0, 1}, {1, 0, 0, 1}},
        {"cmyk lighter colour ignores K and picks it", BlendMode::LighterColor, ColourModel::Cmyk,
         {1, 0, 0, 1}, {0.2, 0.4, 0.6, 0}, {0.2, 0.4, 0.6, 0}},
        {"cmyk darker colour: equal Lum keeps the backdrop", BlendMode::DarkerColor, ColourModel::Cmyk,
         {0.2, 0.4, 0.6, 0.1}, {0.2, 0.4, 0.6, 0.9}, {0.2, 0.4, 0.6, 0.1}},
        {"cmyk lighter colour: equal Lum keeps the backdrop", BlendMode::LighterColor, ColourModel::Cmyk,
         {0.2, 0.4, 0.6, 0.1}, {0.2, 0.4, 0.6, 0.9}, {0.2, 0.4, 0.6, 0.1}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectValues(Blend(c.mode, c.model, c.backdrop, c.source), c.expected);
    }
}

// The fourth value is 0.5 so that any weight given to it would shift the CMYK results. Grey is
// compared exactly because its single value comes back unchanged, while the weighted sums are
// allowed a few units of rounding.
TEST(LumTest, WeighsTheFirstThreeValues) {
    const double grey[] = {0.25};
    const double red[] = {1, 0, 0, 0.5};
    const double green[] = {0, 1, 0, 0.5};
    const double blue[] = {0, 0, 1, 0.5};
    EXPECT_EQ(imbrel::Lum(ColourModel::Grey, grey), 0.25);
    for (const ColourModel model : {ColourModel::Rgb, ColourModel::Cmyk}) {
        EXPECT_DOUBLE_EQ(imbrel::Lum(model, red), 0.30);
        EXPECT_DOUBLE_EQ(imbrel::Lum(model, green), 0.59);
        EXPECT_DOUBLE_EQ(imbrel::Lum(model, blue), 0.11);
    }
}

TEST(FoldFillTest, TheEightModesFoldTowardTheirNeutralColour) {
    const struct {
        BlendMode mode;
        double halfFilled;  // 0.25 folded with fill 1/2
    } folding[] = {
        {BlendMode::Difference, 0.125}, {BlendMode::LinearDodge, 0.125}, {BlendMode::ColorDodge, 0.125},
        {BlendMode::ColorBurn, 0.625},  {BlendMode::LinearBurn, 0.625},  {BlendMode::VividLight, 0.375},
        {BlendMode::LinearLight, 0.375}, {BlendMode::HardMix, 0.25},
    };
    for (int m = 0; m < kModeCount; ++m) {
        const auto mode = static_cast<BlendMode>(m);
        SCOPED_TRACE(m);
        // Modes absent from the table must report that they don't fold and must return the source
        // untouched, even at fill 1/2.
        bool folds = false;
        double halfFilled = 0.25;
        for (const auto& f : folding) {
            if (f.mode != mode) continue;
            folds = true;
            halfFilled = f.halfFilled;
        }
        EXPECT_EQ(imbrel::FoldsFill(mode), folds);
        // Exact comparison works here because halves, quarters and eighths have exact binary
        // forms.
        EXPECT_EQ(imbrel::FoldFill(mode, 0.5, 0.25), halfFilled);
        EXPECT_EQ(imbrel::FoldFill(mode, 1, 0.25), 0.25);
    }
}

// With fill 0 the folded source must leave every backdrop as it is.
TEST(FoldFillTest, NoFillMakesTheSourceNeutral) {
    // Hard mix is left out because FoldFill does not change its source; its fill 0 row among the
    // separable cases covers the same rule.
    const BlendMode folding[] = {BlendMode::Difference, BlendMode::LinearDodge, BlendMode::ColorDodge,
                                 BlendMode::ColorBurn,  BlendMode::LinearBurn,  BlendMode::VividLight,
                                 BlendMode::LinearLight};
    const std::vector<double> backdrop = {0, 0.25, 0.5, 0.75, 1};
    for (const BlendMode mode : folding) {
        SCOPED_TRACE(static_cast<int>(mode));
        for (const double cs : {0.0, 0.3, 1.0}) {
            // The fill is used up here, so Blend runs with its default fill of 1. Whatever cs was,
            // the source is now the mode's neutral value: for colour dodge it is 0, and cb / (1 -
            // 0) = cb.
            const std::vector<double> source(backdrop.size(), imbrel::FoldFill(mode, 0, cs));
            ExpectValues(Blend(mode, ColourModel::Grey, backdrop, source), backdrop);
        }
    }
}

// Every mode in every model, written over its backdrop and over its source, against a separate output.
TEST(BlendSpanTest, OutputMayBeTheBackdropOrTheSource) {
    // Twelve values divide evenly by 1, 3 and 4, so the same data makes whole pixels in every
    // model.
    const std::vector<double> backdrop = {0.2, 0.4, 0.6, 0.9, 1, 0, 0, 0.1, 0.5, 0.5, 0.5, 0.3};
    const std::vector<double> source = {1, 0.5, 0, 0.1, 0.5, 0.5, 0.5, 0.7, 0.2, 0.4, 0.6, 0.8};
    for (int m = 0; m < kModeCount; ++m) {
        const auto mode = static_cast<BlendMode>(m);
        for (const ColourModel model : {ColourModel::Grey, ColourModel::Rgb, ColourModel::Cmyk}) {
            SCOPED_TRACE(testing::Message() << "mode " << m << " model " << static_cast<int>(model));
            const auto pixels = static_cast<std::int32_t>(backdrop.size() / imbrel::ColourChannels(model));
            // At fill 1/2 hard mix can give values between 0 and 1, which compares more than the
            // plain 0 or 1 it gives at fill 1.
            const std::vector<double> apart = Blend(mode, model, backdrop, source, 0.5);
            std::vector<double> overBackdrop = backdrop;
            imbrel::BlendSpan(mode, model, overBackdrop.data(), source.data(), overBackdrop.data(), pixels, 0.5, 255);
            // No tolerance: the same inputs must take the same arithmetic wherever the result is
            // written, so even a last-bit difference is a failure.
            EXPECT_EQ(overBackdrop, apart);
            // A fresh copy for each model keeps the shared source intact, since the span
            // overwrites it.
            std::vector<double> overSource = source;
            imbrel::BlendSpan(mode, model, backdrop.data(), overSource.data(), overSource.data(), pixels, 0.5, 255);
            EXPECT_EQ(overSource, apart);
        }
    }
}

}  // namespace
}  // namespace compose_test
