// Adjustment layers' functions over the levels: the tables at their worked examples, threshold and
// hue per pixel, the order of the tables, the span's layout, the memory the tables take, and tables chained.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "compose/adjustment_settings.h"
#include "compose/adjustment_tables.h"
#include "tests/compose/adjustment_fixture.h"
#include "tests/support/adjustment_blocks.h"

namespace compose_test {
namespace {

using docwriter::Bytes;
using imbrel::AdjustmentFunction;
using imbrel::AdjustmentSettings;
using imbrel::ColourModel;
using imbrel::FourCharKey;

using Pixel = std::vector<int>;  // colour levels

// An adjustment layer's function, built from its block's data in memory of its own.
class Built {
public:
    // The table memory is exactly as large as TableBytes asks, with no spare element to hide a
    // write past the end. Kinds without tables get an empty vector and a size of 0, which Build
    // accepts. The result is stored rather than asserted, since some tests want a function that
    // was not built.
    Built(std::uint32_t key, const Bytes& data, ColourModel model, int depth)
        : settings_(Read({{key, data}}, model, depth)),
          memory_(AdjustmentFunction::TableBytes(settings_) / sizeof(std::uint16_t)) {
        built_ = function_.Build(settings_, memory_.data(), memory_.size() * sizeof(std::uint16_t));
        const double top = depth == 8 ? 255.0 : 65535.0;
        // `top` is a double, so this division keeps the fraction. The grid has an entry for every
        // level, 256 or 65536 of them, because Apply looks colours up by level.
        for (int level = 0; level <= static_cast<int>(top); ++level) grid_.push_back(level / top);
    }

    // False where the settings were passed over for their model or depth; Apply may still be
    // called then and leaves its output alone.
    bool built() const { return built_; }
    const AdjustmentFunction& function() const { return function_; }

    // Cs = f(Cb) for pixels of colour levels.
    std::vector<std::vector<double>> Apply(const std::vector<Pixel>& pixels) const {
        const auto colours = static_cast<std::size_t>(imbrel::ColourChannels(settings_.model));
        std::vector<std::vector<double>> out;
        for (const Pixel& pixel : pixels) {
            // The function reads 16-bit levels at both depths, so pixel values must lie within 0
            // to 65535.
            const std::vector<std::uint16_t> backdrop(pixel.begin(), pixel.end());
            // The filler -1 can never be a colour, so a channel that was not written is visible in
            // the result.
            std::vector<double> source(colours, -1.0);
            function_.Apply(backdrop.data(), grid_.data(), source.data());
            out.push_back(source);
        }
        return out;
    }

    // The output levels for pixels of colour levels.
    std::vector<Pixel> Levels(const std::vector<Pixel>& pixels) const {
        const double top = settings_.depth == 8 ? 255.0 : 65535.0;
        std::vector<Pixel> levels;
        for (const std::vector<double>& colour : Apply(pixels)) {
            Pixel pixel;
            // A source value is an entry divided by the top level, and multiplying back may miss
            // the whole number by a last bit. Rounding restores the entry, where a plain cast
            // could fall one level short.
            for (double value : colour) pixel.push_back(static_cast<int>(std::nearbyint(value * top)));
            levels.push_back(pixel);
        }
        return levels;
    }

    // The table of a one-table kind, read through the grey channel (or the first of several).
    std::vector<int> Table() const {
        // Sends one pixel per level through the function, with that level in every channel, and
        // keeps the first channel. For kinds with several tables the result is therefore the first
        // channel's chain of tables, not a single stored table.
        const int colours = imbrel::ColourChannels(settings_.model);
        const int top = settings_.depth == 8 ? 255 : 65535;
        std::vector<Pixel> pixels;
        for (int k = 0; k <= top; ++k) pixels.push_back(Pixel(colours, k));
        std::vector<int> table;
        for (const Pixel& pixel : Levels(pixels)) table.push_back(pixel[0]);
        return table;
    }

    // Puts the level in every channel and returns the first, which is cheaper than Table() when a
    // test needs only a few of 65536 levels.
    int At(int level) const { return Levels({Pixel(imbrel::ColourChannels(settings_.model), level)})[0][0]; }

private:
    // Must stay declared before memory_, whose size is computed from it: members are initialised
    // in the order of their declaration.
    AdjustmentSettings settings_;
    // Holds the tables that function_ was built in. The helpers below return a Built straight from
    // its constructor, so the memory stays where the function was given it.
    std::vector<std::uint16_t> memory_;
    AdjustmentFunction function_;
    bool built_ = false;
    std::vector<double> grid_;  // level / top
};

// Grey has a single channel, so Table() shows everything the function does.
Built Posterize(std::uint16_t levels, int depth = 8) {
    return Built(FourCharKey("Apos"), docwriter::LevelBlock{levels}.data(), ColourModel::Grey, depth);
}

Built Levels(const docwriter::LevelsBlock& block, ColourModel model, int depth = 8) {
    return Built(FourCharKey("Alev"), block.data(), model, depth);
}

// Each list is an index with its points, and a point is written output first: {100, 50} sends
// level 50 to 100.
Built Curves(const std::vector<docwriter::PointList>& lists, ColourModel model, int depth = 8) {
    docwriter::CurvesBlock block;
    block.lists = lists;
    return Built(FourCharKey("Acrv"), block.data(), model, depth);
}

Built Exposure(float exposure, float offset, float gamma, ColourModel model, int depth = 8) {
    docwriter::ExposureBlock block;
    block.exposure = exposure;
    block.offset = offset;
    block.gamma = gamma;
    return Built(FourCharKey("Aexp"), block.data(), model, depth);
}

// Arguments are in 8-bit units at both depths; at 16 bits the function has to scale them to the
// finer grid.
Built Brightness(std::int16_t brightness, std::int16_t contrast, int depth = 8) {
    docwriter::BrightnessBlock block;
    block.brightness = brightness;
    block.contrast = contrast;
    return Built(FourCharKey("Abri"), block.data(), ColourModel::Rgb, depth);
}

Built Hue(const docwriter::HueBlock& block) { return Built(FourCharKey("Ahue"), block.data(), ColourModel::Rgb, 8); }

// With 3 levels the step of level k is 3k / 256 rounded down: 85 gives 0.996 and so step 0, 86
// gives 1.008 and so step 1. The output is rounded down as well, step 1 being 255 / 2 = 127.5,
// stored as 127.
TEST(AdjustmentTables, PosterizeFloorsBothSteps) {
    const std::vector<int> thirteen = Posterize(13).Table();
    // The set drops repeated outputs and leaves the thirteen that occur. They are multiples of 255
    // / 12 = 21.25 rounded down, so the second is 42 from 42.5 and the third 63 from 63.75.
    EXPECT_EQ(std::set<int>(thirteen.begin(), thirteen.end()),
              (std::set<int>{0, 21, 42, 63, 85, 106, 127, 148, 170, 191, 212, 233, 255}));
    const std::vector<int> three = Posterize(3).Table();
    EXPECT_EQ(three[85], 0);
    EXPECT_EQ(three[86], 127);
    EXPECT_EQ(three[170], 127);
    EXPECT_EQ(three[171], 255);
    // 16 bits: two levels split the grid in halves.
    const Built halves = Posterize(2, 16);
    EXPECT_EQ(halves.At(32767), 0);
    EXPECT_EQ(halves.At(32768), 65535);
    // Levels outside 2..255 act as the nearest end.
    EXPECT_EQ(Posterize(0).Table(), Posterize(2).Table());
    EXPECT_EQ(Posterize(1).Table(), Posterize(2).Table());
    EXPECT_EQ(Posterize(300).Table(), Posterize(255).Table());
}

TEST(AdjustmentTables, InvertTurnsEveryLevelOver) {
    // An invert layer has no settings, so its block is empty. CMYK shows that the fourth channel
    // is turned over like the rest.
    const Built eight(FourCharKey("Ainv"), {}, ColourModel::Cmyk, 8);
    EXPECT_EQ(eight.Levels({{0, 1, 128, 255}}), (std::vector<Pixel>{{255, 254, 127, 0}}));
    const Built sixteen(FourCharKey("Ainv"), {}, ColourModel::Rgb, 16);
    EXPECT_EQ(sixteen.Levels({{0, 1, 65535}}), (std::vector<Pixel>{{65535, 65534, 0}}));
}

// The luminance is compared with the level, and reaching it is enough for white. At 8 bits it is a
// whole number from weights in hundredths, so rounding decides the close cases; at 16 bits the
// level is scaled by 257, which makes level 128 equal to 32896.
TEST(AdjustmentTables, ThresholdLuminancePerDepth) {
    const auto threshold = [](std::uint16_t level, ColourModel model, int depth) {
        return Built(FourCharKey("Athr"), docwriter::LevelBlock{level}.data(), model, depth);
    };
    // `white` is the expected result for all channels of the pixel at once, since a threshold
    // gives either white or black.
    struct Row {
        const char* what;
        std::uint16_t level;
        ColourModel model;
        int depth;
        Pixel pixel;
        bool white;
    };
    const std::vector<Row> rows = {
        // (30 x 2 + 50) / 100 = 1 in integers; 0.6 in floating point would miss it.
        {"8-bit rounding up", 1, ColourModel::Rgb, 8, {2, 0, 0}, true},
        {"8-bit rounding down", 1, ColourModel::Rgb, 8, {1, 0, 0}, false},
        {"8-bit weights", 100, ColourModel::Rgb, 8, {0, 169, 0}, true},   // (59 x 169 + 50) / 100 = 100
        {"8-bit weights below", 100, ColourModel::Rgb, 8, {0, 168, 0}, false},
        {"8-bit grey at the level", 128, ColourModel::Grey, 8, {128}, true},
        {"8-bit grey below", 128, ColourModel::Grey, 8, {127}, false},
        // 128 x 257 sits on the level itself, whatever the sum's last bit.
        {"16-bit on the level", 128, ColourModel::Rgb, 16, {32896, 32896, 32896}, true},
        {"16-bit below", 128, ColourModel::Rgb, 16, {32895, 32895, 32895}, false},
        {"16-bit grey on the level", 128, ColourModel::Grey, 16, {32896}, true},
        {"16-bit grey below", 128, ColourModel::Grey, 16, {32895}, false},
        {"level 0 reads as 1", 0, ColourModel::Grey, 8, {0}, false},
    };
    for (const Row& row : rows) {
        const Built function = threshold(row.level, row.model, row.depth);
        const std::vector<double> colour = function.Apply({row.pixel})[0];
        // Exact comparison is right here: the outputs are the constants 0 and 1, not results of a
        // division.
        for (double value : colour) EXPECT_EQ(value, row.white ? 1.0 : 0.0) << row.what;
    }
}

TEST(AdjustmentTables, LevelsInTwoIntegerStagesAtEightBits) {
    // Input white 200 and gamma 0.5: level 170 is x = 0.85, 216.75 in integers 217, and
    // 255 (217 / 255)^2 = 184.66; straight through it would be 255 x 0.85^2 = 184.24.
    const docwriter::LevelsBlock block = [] {
        docwriter::LevelsBlock levels;
        // The fields are input black, input white, output black, output white and gamma in
        // hundredths, so 50 means 0.5 and an exponent of 2.
        levels.records[0] = {0, 200, 0, 255, 50};
        return levels;
    }();
    EXPECT_EQ(Levels(block, ColourModel::Rgb).At(170), 185);
    // At 16 bits in one stage: 184.2375 x 257 = 47349.04.
    EXPECT_EQ(Levels(block, ColourModel::Rgb, 16).At(170 * 257), 47349);
}

TEST(AdjustmentTables, LevelsOutOfRangeAndEmptyInputRange) {
    // Greyscale reads record 1 and not the composite in record 0, so the record under test goes
    // there.
    const auto withRecord = [](docwriter::LevelsRecord record) {
        docwriter::LevelsBlock block;
        block.records[1] = record;
        return Levels(block, ColourModel::Grey);
    };
    // A default record changes nothing. This is checked level by level first, because the
    // comparisons below use the table as their reference.
    const std::vector<int> identity = withRecord({}).Table();
    for (int k = 0; k <= 255; ++k) ASSERT_EQ(identity[k], k);
    // Input black at or above input white leaves no range to stretch, and the whole record then
    // has no effect: the output white of 128 and the gamma of 0.5 do not show either.
    EXPECT_EQ(withRecord({200, 100, 0, 128, 50}).Table(), identity);
    EXPECT_EQ(withRecord({200, 200, 0, 128, 50}).Table(), identity);
    EXPECT_EQ(withRecord({0, 255, 0, 1000, 100}).Table(), identity);
    // Gamma is held between 1 and 999 hundredths, which also keeps a gamma of 0 from becoming a
    // division by zero.
    EXPECT_EQ(withRecord({0, 255, 0, 255, 0}).Table(), withRecord({0, 255, 0, 255, 1}).Table());
    EXPECT_EQ(withRecord({0, 255, 0, 255, 5000}).Table(), withRecord({0, 255, 0, 255, 999}).Table());
    // Output ends swapped: the tones turn over.
    EXPECT_EQ(withRecord({0, 255, 255, 0, 100}).At(55), 200);
}

// The channel's own table first, then the composite's: channel 1 halves (255 -> 128), the
// composite stretches 128 to white. Level 200: 100 by the channel, then 199; the other order
// would give 128. The other channels take the composite alone: 255.
TEST(AdjustmentTables, ChannelTablesComeBeforeTheComposite) {
    docwriter::LevelsBlock levels;
    // The composite alone takes level 200 to 200 x 255 / 128 = 398, clamped to 255, which is what
    // the second and third channels give.
    levels.records[0] = {0, 128, 0, 255, 100};
    levels.records[1] = {0, 255, 0, 128, 100};
    EXPECT_EQ(Levels(levels, ColourModel::Rgb).Levels({{200, 200, 200}}), (std::vector<Pixel>{{199, 255, 255}}));
    // CMYK: record 4 is K, and the composite acts on K too.
    docwriter::LevelsBlock cmyk = levels;
    // Clearing record 1 leaves the first channel with the composite alone, so only K is halved
    // first and ends at 199.
    cmyk.records[1] = {};
    cmyk.records[4] = {0, 255, 0, 128, 100};
    EXPECT_EQ(Levels(cmyk, ColourModel::Cmyk).Levels({{200, 200, 200, 200}}),
              (std::vector<Pixel>{{255, 255, 255, 199}}));
    // Greyscale: record 1 alone.
    EXPECT_EQ(Levels(levels, ColourModel::Grey).At(200), 100);

    // The same two functions as the levels records, drawn as straight lines: list 0 is the
    // composite and reaches white at input 128, list 1 belongs to the first channel and ends at
    // 128. The expected pixels are thus the same.
    const std::vector<docwriter::PointList> curves = {{0, {{0, 0}, {255, 128}}, std::nullopt},
                                                      {1, {{0, 0}, {128, 255}}, std::nullopt}};
    EXPECT_EQ(Curves(curves, ColourModel::Rgb).Levels({{200, 200, 200}}), (std::vector<Pixel>{{199, 255, 255}}));
    EXPECT_EQ(Curves(curves, ColourModel::Grey).At(200), 100);
}

TEST(AdjustmentTables, CurvesThroughTwoPointsAreAStraightLine) {
    // Input 50 -> 100, input 200 -> 250; the ends hold outside.
    const std::vector<docwriter::PointList> line = {{1, {{100, 50}, {250, 200}}, std::nullopt}};
    const std::vector<int> table = Curves(line, ColourModel::Grey).Table();
    // The three ranges share levels 50 and 200, so each joint must satisfy both the flat end and
    // the slope.
    for (int k = 0; k <= 50; ++k) ASSERT_EQ(table[k], 100) << k;
    for (int k = 50; k <= 200; ++k) ASSERT_EQ(table[k], 50 + k) << k;
    for (int k = 200; k <= 255; ++k) ASSERT_EQ(table[k], 250) << k;
    // Points are given in 8-bit units, and 65535 = 255 x 257, so each expected value is the 8-bit
    // one times 257.
    const Built sixteen = Curves(line, ColourModel::Grey, 16);
    EXPECT_EQ(sixteen.At(125 * 257), 175 * 257);
    EXPECT_EQ(sixteen.At(0), 100 * 257);
    EXPECT_EQ(sixteen.At(65535), 250 * 257);
}

// Points (0, 0), (100, 200), (200, 0): M1 = 6 (-2 - 2) / 400 = -0.06, so at 25 the spline is
// 50 + 0.234375 x 0.06 x 10000 / 6 = 73.44, at 75 150 + 32.81 = 182.81; symmetric about 100,
// then held at 0 above 200.
TEST(AdjustmentTables, CurvesFollowNonMonotonePoints) {
    // Points are written output first, so the middle one is input 100 with output 200.
    const std::vector<docwriter::PointList> hill = {{1, {{0, 0}, {200, 100}, {0, 200}}, std::nullopt}};
    const Built function = Curves(hill, ColourModel::Grey);
    // Pairs of input level and expected output, the reverse of the order used for points.
    const std::vector<std::pair<int, int>> expected = {{0, 0},     {25, 73}, {75, 183}, {100, 200},
                                                       {125, 183}, {175, 73}, {200, 0},  {255, 0}};
    for (const auto& [level, output] : expected) EXPECT_EQ(function.At(level), output) << level;
    // An output past 255 is clamped in the entry, not in the spline.
    const std::vector<docwriter::PointList> steep = {{1, {{0, 0}, {400, 255}}, std::nullopt}};
    // At input 200 the line stands at 313.7 and is cut to 255. Had the point's 400 been cut to 255
    // beforehand, the line would be the identity and the next check would see 100 instead of 157.
    EXPECT_EQ(Curves(steep, ColourModel::Grey).At(200), 255);
    EXPECT_EQ(Curves(steep, ColourModel::Grey).At(100), 157);  // 100 x 400 / 255 = 156.9
}

TEST(AdjustmentTables, ExposureUsesPurePowers) {
    // One stop at level 100: 255 x 2^(1/2.2) x 100 / 255 = 137.04 in colour; 2^(1/1.75) gives 148.60.
    EXPECT_EQ(Exposure(1, 0, 1, ColourModel::Rgb).At(100), 137);
    EXPECT_EQ(Exposure(1, 0, 1, ColourModel::Grey).At(100), 149);
    // With no exposure, offset or gamma, raising to the power and taking the root cancel out, so
    // the model makes no difference.
    EXPECT_EQ(Exposure(0, 0, 1, ColourModel::Rgb).Table(), Exposure(0, 0, 1, ColourModel::Grey).Table());
    // The offset lifts black; gamma 2 makes z = x^(1/2).
    EXPECT_EQ(Exposure(0, 0.25f, 1, ColourModel::Rgb).At(0), 136);  // 0.25^(1/2.2) = 0.5325
    // The powers of 2.2 cancel and leave the square root of 64 / 255, which is 0.501, or 127.75 on
    // the grid.
    EXPECT_EQ(Exposure(0, 0, 2, ColourModel::Rgb).At(64), 128);     // ((64/255)^2.2)^(1/2) ^ (1/2.2)
    // Gamma clamped to 0.01..9.99.
    EXPECT_EQ(Exposure(0, 0, 0, ColourModel::Rgb).Table(), Exposure(0, 0, 0.01f, ColourModel::Rgb).Table());
    EXPECT_EQ(Exposure(0, 0, 50, ColourModel::Rgb).Table(), Exposure(0, 0, 9.99f, ColourModel::Rgb).Table());
    // Far more stops than 2^E can hold: every level but black is white.
    const Built blinding = Exposure(1e30f, 0, 1, ColourModel::Rgb, 16);
    // In floating point 0 times infinity is NaN, not 0, so black needs its own check when the
    // factor overflows. Level 1 at 16 bits is the darkest level that must turn white.
    EXPECT_EQ(blinding.At(0), 0);
    EXPECT_EQ(blinding.At(1), 65535);
}

// Level 100, brightness 20: with contrast 50, q = 2 and (100 + 20 - 127) x 2 + 127 = 113
// (brightness after the stretch would give 93); with contrast -50, q = 0.5 and
// (101 - 127) x 0.5 + 127 + 20 = 134 (before it, 124).
TEST(AdjustmentTables, LegacyBrightnessOrderFollowsTheSignOfContrast) {
    EXPECT_EQ(Brightness(20, 50).At(100), 113);
    EXPECT_EQ(Brightness(20, -50).At(101), 134);
    EXPECT_EQ(Brightness(20, -50).At(100), 134);  // 133.5, to even
    // In double precision q = 0.18000000000000005, and (2 - 127) q + 127 - 100 sums to 4.5 exactly,
    // to even 4, (52 - 127) q + 127 - 100 to 13.5, to even 14: wider intermediates round otherwise.
    EXPECT_EQ(Brightness(-100, -82).At(2), 4);
    EXPECT_EQ(Brightness(-100, -82).At(52), 14);
    std::vector<int> identity(256);
    for (int k = 0; k <= 255; ++k) identity[k] = k;
    EXPECT_EQ(Brightness(0, 0).Table(), identity);
    // Clamped to the grid at both depths.
    EXPECT_EQ(Brightness(100, 50).At(255), 255);
    EXPECT_EQ(Brightness(-100, 50).At(0), 0);
    const Built sixteen = Brightness(20, 50, 16);
    // Brightness and the mean of 127 are both scaled by 257, so this level lands on exactly the
    // 8-bit result times 257.
    EXPECT_EQ(sixteen.At(100 * 257), 113 * 257);
    EXPECT_EQ(sixteen.At(65535), 65535);
    // Full contrast stretches by 10^6 around the mean; below -100 stays flat at the mean.
    EXPECT_EQ(Brightness(0, 100).At(127), 127);
    EXPECT_EQ(Brightness(0, 100).At(128), 255);
    // The contrast acts as -100, so q is 0 and the level drops out: every entry is 127 + 10 = 137.
    EXPECT_EQ(Brightness(10, -150).Table(), std::vector<int>(256, 137));
}

// Turns by multiples of 60 degrees only change which channel takes the maximum, the middle and the
// minimum. The values themselves are carried over, which is why exact equality can be asked for.
TEST(AdjustmentTables, HueTurnsInTheHexconeKeepingMaxAndMin) {
    docwriter::HueBlock third;
    third.hue = 120;
    docwriter::HueBlock back = third;
    back.hue = -120;
    docwriter::HueBlock half = third;
    half.hue = 180;
    docwriter::HueBlock whole = third;
    whole.hue = 360;
    using Colour = std::vector<double>;
    // The middle value of the orange test pixel, which must come through a turn unchanged: 120
    // degrees moves it from green to blue.
    const double half255 = 128 / 255.0;
    EXPECT_EQ(Hue(third).Apply({{255, 0, 0}})[0], (Colour{0, 1, 0}));
    EXPECT_EQ(Hue(third).Apply({{255, 128, 0}})[0], (Colour{0, 1, half255}));
    EXPECT_EQ(Hue(back).Apply({{255, 0, 0}})[0], (Colour{0, 0, 1}));
    EXPECT_EQ(Hue(half).Apply({{255, 0, 0}})[0], (Colour{0, 1, 1}));
    // A full turn has to wrap back to the starting hue instead of falling outside the six sectors.
    EXPECT_EQ(Hue(whole).Apply({{255, 128, 0}})[0], (Colour{1, half255, 0}));
    // In a grey the maximum equals the minimum, so there is no hue to turn and no range to divide
    // by; the pixel comes out as it went in.
    EXPECT_EQ(Hue(third).Apply({{77, 77, 77}})[0], (Colour(3, 77 / 255.0)));
}

// Only the lightness of the pixel is kept, half the sum of its largest and smallest channels; hue
// and saturation come from the block.
TEST(AdjustmentTables, ColorizeRebuildsAtTheOwnLightness) {
    docwriter::HueBlock block;
    block.colorize = 1;
    block.colorizeHue = 120;
    block.colorizeSaturation = 100;
    // Grey 128: l = 128/255 above one half, so max 1 and min 2 l - 1 = 1/255, hue green.
    const std::vector<double> green = Hue(block).Apply({{128, 128, 128}})[0];
    // The minimum comes from a subtraction and may be off in the last bits, so it gets a
    // tolerance, while the maximum is exactly 1.
    EXPECT_NEAR(green[0], 1 / 255.0, 1e-15);
    EXPECT_EQ(green[1], 1.0);
    EXPECT_NEAR(green[2], 1 / 255.0, 1e-15);
    // Hue -118 is 242 degrees, sector 4 at 1/30 of it; lightness -50 halves l = 0.4 to 0.2;
    // saturation 50: max 0.3, min 0.1, middle 0.1 + 0.2 / 30.
    block.colorizeHue = -118;
    block.colorizeSaturation = 50;
    block.colorizeLightness = -50;
    // Lightness is (153 + 51) / 2 / 255 = 0.4; the middle channel of 102 plays no part.
    const std::vector<double> violet = Hue(block).Apply({{153, 51, 102}})[0];
    // In sector 4 blue holds the maximum, green the minimum, and red rises between them.
    EXPECT_NEAR(violet[0], 0.1 + 0.2 / 30, 1e-12);
    EXPECT_NEAR(violet[1], 0.1, 1e-12);
    EXPECT_NEAR(violet[2], 0.3, 1e-12);
}

TEST(AdjustmentTables, SpansSkipTheAlphaAndInterleaveTheColours) {
    docwriter::LevelsBlock levels;
    levels.records[2] = {0, 255, 255, 0, 100};  // the second channel turned over
    const Built rgb = Levels(levels, ColourModel::Rgb);
    // The three channels differ within a pixel, so a table used for the wrong channel would show:
    // only the second turns over, 20 becoming 235.
    EXPECT_EQ(rgb.Levels({{10, 20, 30}, {40, 50, 60}, {255, 0, 1}}),
              (std::vector<Pixel>{{10, 235, 30}, {40, 205, 60}, {255, 255, 1}}));
    levels.records[3] = {};
    // Record 2 is still turned over from above. In CMYK the second and fourth channels therefore
    // change, 2 to 253 and 4 to 251, which ties record 4 to K.
    levels.records[4] = {0, 255, 255, 0, 100};
    const Built cmyk = Levels(levels, ColourModel::Cmyk);
    EXPECT_EQ(cmyk.Levels({{1, 2, 3, 4}, {5, 6, 7, 8}}), (std::vector<Pixel>{{1, 253, 3, 251}, {5, 249, 7, 247}}));
    // The source is the entry / 255, not rounded again.
    EXPECT_EQ(rgb.Apply({{51, 0, 0}})[0], (std::vector<double>{51 / 255.0, 1.0, 0.0}));
}

// A layer's block in a model and depth, and the bytes of tables it takes.
struct MemoryRow {
    // Shared by the two memory tests below: `bytes` is the size of the level tables in the first
    // and of the colour tables in the second.
    const char* what;
    std::uint32_t key;
    Bytes data;
    ColourModel model;
    int depth;
    std::size_t bytes;
};

// Levels and curves take one table per channel and one for the composite, grey only its single
// table; the other table kinds share one among all channels. An entry is 2 bytes, so levels in RGB
// at 8 bits need 4 x 256 x 2 = 2048.
TEST(AdjustmentTables, MemoryForEachKind) {
    const Bytes levels = docwriter::LevelsBlock{}.data();
    const Bytes curves = docwriter::CurvesBlock{}.data();
    const std::vector<MemoryRow> rows = {
        {"levels RGB", FourCharKey("Alev"), levels, ColourModel::Rgb, 8, 4 * 256 * 2},
        {"levels grey", FourCharKey("Alev"), levels, ColourModel::Grey, 16, 65536 * 2},
        {"curves CMYK", FourCharKey("Acrv"), curves, ColourModel::Cmyk, 16, 5 * 65536 * 2},
        {"exposure", FourCharKey("Aexp"), docwriter::ExposureBlock{}.data(), ColourModel::Rgb, 16, 65536 * 2},
        {"brightness", FourCharKey("Abri"), docwriter::BrightnessBlock{}.data(), ColourModel::Cmyk, 8, 256 * 2},
        {"posterize", FourCharKey("Apos"), docwriter::LevelBlock{}.data(), ColourModel::Rgb, 8, 256 * 2},
        {"invert", FourCharKey("Ainv"), {}, ColourModel::Grey, 16, 65536 * 2},
        {"threshold", FourCharKey("Athr"), docwriter::LevelBlock{}.data(), ColourModel::Rgb, 16, 0},
        {"hue", FourCharKey("Ahue"), docwriter::HueBlock{}.data(), ColourModel::Rgb, 16, 0},
        {"passed over", FourCharKey("Alev"), levels, ColourModel::Rgb, 32, 0},
    };
    for (const MemoryRow& row : rows) {
        const AdjustmentSettings settings = Read({{row.key, row.data}}, row.model, row.depth);
        EXPECT_EQ(AdjustmentFunction::TableBytes(settings), row.bytes) << row.what;
        // The spare element gives room for the shifted pointer below, so that a refusal there is
        // due to alignment and not to a range running past the memory. It also keeps the vector
        // from being empty.
        std::vector<std::uint16_t> memory(row.bytes / 2 + 1);
        AdjustmentFunction function;
        const bool passedOver = settings.Status() == imbrel::AdjustmentStatus::PassedOver;
        // Kinds without tables are left out, since bytes - 1 would wrap round to the largest size.
        if (row.bytes > 0) {
            EXPECT_FALSE(function.Build(settings, memory.data(), row.bytes - 1)) << row.what;
            EXPECT_FALSE(function.Build(settings, nullptr, row.bytes)) << row.what;
            // One byte further on is an odd address, which is not aligned for 16-bit entries.
            auto* odd = reinterpret_cast<std::uint8_t*>(memory.data()) + 1;
            EXPECT_FALSE(function.Build(settings, odd, row.bytes)) << row.what;
        }
        // Runs after the refusals on the same function, so a failed Build must not prevent a later
        // one. Null with 0 bytes is accepted where no table is needed.
        EXPECT_EQ(function.Build(settings, row.bytes > 0 ? memory.data() : nullptr, row.bytes), !passedOver)
            << row.what;
    }
}

// Colour tables hold finished colours as doubles, so the composite needs none of its own: levels
// in RGB take 3 x 256 x 8 bytes, against four level tables. Kinds with one shared table take 256 x
// 8 even in CMYK, and 16 bits has none.
TEST(AdjustmentTables, ColourTablesAtEightBitsHoldEachEntryOverTheTop) {
    docwriter::LevelsBlock levels;
    levels.records[2] = {0, 255, 255, 0, 100};  // the second channel turned over
    const std::vector<MemoryRow> rows = {
        {"levels RGB", FourCharKey("Alev"), levels.data(), ColourModel::Rgb, 8, 3 * 256 * 8},
        {"levels grey", FourCharKey("Alev"), levels.data(), ColourModel::Grey, 8, 256 * 8},
        {"posterize CMYK", FourCharKey("Apos"), docwriter::LevelBlock{}.data(), ColourModel::Cmyk, 8, 256 * 8},
        {"levels at 16 bits", FourCharKey("Alev"), levels.data(), ColourModel::Rgb, 16, 0},
        {"threshold", FourCharKey("Athr"), docwriter::LevelBlock{}.data(), ColourModel::Rgb, 8, 0},
        {"hue", FourCharKey("Ahue"), docwriter::HueBlock{}.data(), ColourModel::Rgb, 8, 0},
    };
    for (const MemoryRow& row : rows) {
        const AdjustmentSettings settings = Read({{row.key, row.data}}, row.model, row.depth);
        EXPECT_EQ(AdjustmentFunction::ColourTableBytes(settings), row.bytes) << row.what;
        std::vector<std::uint16_t> memory(AdjustmentFunction::TableBytes(settings) / 2 + 1);
        // One double more than needed, filled with -1, stands behind the tables as a guard against
        // writing too far.
        std::vector<double> colours(row.bytes / 8 + 1, -1.0);
        AdjustmentFunction function;
        // The colour tables are derived from the level tables, so asking for them before Build has
        // to fail.
        EXPECT_FALSE(function.BuildColourTables(colours.data(), row.bytes)) << row.what << ": not built";
        ASSERT_TRUE(function.Build(settings, memory.data(), memory.size() * 2)) << row.what;
        // Without colour tables the call is refused even when memory is offered, and the pointer
        // stays null, which callers can test for.
        if (row.bytes == 0) {
            EXPECT_FALSE(function.BuildColourTables(colours.data(), colours.size() * 8)) << row.what;
            EXPECT_EQ(function.ColourTable(0), nullptr) << row.what;
            continue;
        }
        EXPECT_FALSE(function.BuildColourTables(colours.data(), row.bytes - 1)) << row.what;
        // An offset of 4 bytes breaks the alignment of a double, yet the range still fits because
        // of the spare element.
        EXPECT_FALSE(function.BuildColourTables(reinterpret_cast<std::uint8_t*>(colours.data()) + 4, row.bytes))
            << row.what;
        // The refused calls must leave no pointer behind, or a reader would take tables that were
        // never filled.
        EXPECT_EQ(function.ColourTable(0), nullptr) << row.what;
        ASSERT_TRUE(function.BuildColourTables(colours.data(), row.bytes)) << row.what;
        EXPECT_EQ(colours[row.bytes / 8], -1.0) << row.what << ": written past its bytes";
        for (int c = 0; c < imbrel::ColourChannels(row.model); ++c) {
            for (int level = 0; level <= 255; ++level) {
                // Both sides are the same division of a level entry by 255, so they have to agree
                // exactly.
                ASSERT_EQ(function.ColourTable(c)[level], function.Table(c)[level] / 255.0) << row.what << " " << c;
            }
        }
        // Built again, a function forgets them until they are built anew.
        ASSERT_TRUE(function.Build(settings, memory.data(), memory.size() * 2));
        EXPECT_EQ(function.ColourTable(0), nullptr) << row.what;
    }
    // Levels in RGB: the turned-over channel's table of its own.
    const AdjustmentSettings rgb = Read({{FourCharKey("Alev"), levels.data()}}, ColourModel::Rgb, 8);
    std::vector<std::uint16_t> memory(AdjustmentFunction::TableBytes(rgb) / 2);
    std::vector<double> colours(AdjustmentFunction::ColourTableBytes(rgb) / 8);
    AdjustmentFunction function;
    ASSERT_TRUE(function.Build(rgb, memory.data(), memory.size() * 2));
    ASSERT_TRUE(function.BuildColourTables(colours.data(), colours.size() * 8));
    // Level 0 tells the channels apart: the first keeps it at 0, the second is turned over and
    // gives 1.
    EXPECT_EQ(function.ColourTable(0)[0], 0.0);
    EXPECT_EQ(function.ColourTable(1)[0], 1.0);
    EXPECT_EQ(function.ColourTable(2)[51], 51 / 255.0);
}

// Chaining folds several functions into one set of tables. Each step still rounds to a level
// before the next, so the result must equal the steps taken one at a time, not a single exact
// formula.
TEST(AdjustmentTables, AChainGivesWhatItsFunctionsGiveOneAfterAnother) {
    const docwriter::CurvesBlock curves = docwriter::CompositeAndFirstChannelCurves();
    docwriter::LevelsBlock levels;
    levels.records[0] = {10, 240, 0, 255, 90};
    levels.records[2] = {0, 255, 255, 0, 100};
    docwriter::ExposureBlock exposure;
    exposure.exposure = 0.4f;
    for (const int depth : {8, 16}) {
        const int top = depth == 8 ? 255 : 65535;
        for (const ColourModel model : {ColourModel::Grey, ColourModel::Rgb, ColourModel::Cmyk}) {
            const int colours = imbrel::ColourChannels(model);
            SCOPED_TRACE("depth " + std::to_string(depth) + ", colours " + std::to_string(colours));
            // The array keeps the functions alive while the chain is made and compared, because
            // `functions` holds only pointers to them.
            const Built steps[] = {
                Built(FourCharKey("Acrv"), curves.data(), model, depth),
                Built(FourCharKey("Alev"), levels.data(), model, depth),
                Built(FourCharKey("Aexp"), exposure.data(), model, depth),
                Built(FourCharKey("Apos"), docwriter::LevelBlock{6}.data(), model, depth),
                Built(FourCharKey("Ainv"), {}, model, depth),
            };
            // Exposure has none in CMYK.
            std::vector<const Built*> built;
            for (const Built& step : steps) {
                if (step.built()) built.push_back(&step);
            }
            // Guards the filter above: if more kinds than exposure were passed over, the
            // comparison would run on too short a chain.
            ASSERT_GE(built.size(), 4u);
            std::vector<const AdjustmentFunction*> functions;
            for (const Built* step : built) functions.push_back(&step->function());
            const int count = static_cast<int>(functions.size());
            std::vector<Pixel> pixels;
            // Every level at 8 bits, and every seventh at 16, which gives 9363 pixels instead of
            // 65536.
            for (int v = 0; v <= top; v += depth == 8 ? 1 : 7) {
                Pixel pixel;
                // Gives each channel a different level so that mixed-up tables are noticed: at 8
                // bits v = 10 gives 10, 245 and (10 + 1954) mod 256 = 172.
                for (int c = 0; c < colours; ++c) pixel.push_back(c % 2 == 0 ? (v + 977 * c) % (top + 1) : top - v);
                pixels.push_back(pixel);
            }
            std::vector<Pixel> expected = pixels;
            // The reference is rounded to levels after each function, in the order in which the
            // chain receives them.
            for (const Built* step : built) expected = step->Levels(expected);

            // The size is asked of the first function. The last double is a guard holding -1, and
            // the vector's type gives the alignment that Chain demands.
            std::vector<double> memory(functions[0]->ChainBytes() / sizeof(double) + 1, -1.0);
            AdjustmentFunction chained;
            const std::size_t bytes = functions[0]->ChainBytes();
            EXPECT_FALSE(chained.Chain(functions.data(), count, memory.data(), bytes - 1)) << "too little memory";
            // Shifted by half a double; the spare element keeps the range inside the memory, so
            // only the alignment is wrong.
            auto* const misaligned = reinterpret_cast<std::uint8_t*>(memory.data()) + 4;
            EXPECT_FALSE(chained.Chain(functions.data(), count, misaligned, bytes)) << "memory not aligned";
            EXPECT_FALSE(chained.Chain(functions.data(), 0, memory.data(), bytes)) << "no functions";
            // Succeeds on the object that has just refused three calls, so a refusal must leave it
            // usable.
            ASSERT_TRUE(chained.Chain(functions.data(), count, memory.data(), bytes));
            EXPECT_EQ(memory.back(), -1.0) << "written past its bytes";

            std::vector<double> grid;
            for (int level = 0; level <= top; ++level) grid.push_back(level / static_cast<double>(top));
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                const std::vector<std::uint16_t> backdrop(pixels[i].begin(), pixels[i].end());
                std::vector<double> source(colours, -1.0);
                chained.Apply(backdrop.data(), grid.data(), source.data());
                for (int c = 0; c < colours; ++c) {
                    // The expected level is looked up in the same grid that Apply reads, so
                    // equality is exact.
                    ASSERT_EQ(source[c], grid[expected[i][c]]) << "level " << pixels[i][c] << ", channel " << c;
                    // At 8 bits the chain fills its colour tables itself, with no call to
                    // BuildColourTables.
                    if (depth == 8) ASSERT_EQ(chained.ColourTable(c)[pixels[i][c]], source[c]);
                }
            }
        }
    }
    // Only functions of tables chain.
    const Built hue = Hue(docwriter::HueBlock{});
    const Built invert(FourCharKey("Ainv"), {}, ColourModel::Rgb, 8);
    // The hue function comes second, so looking at the first function alone would not be enough to
    // refuse the pair.
    const AdjustmentFunction* mixed[] = {&invert.function(), &hue.function()};
    // The memory is large enough and aligned, which leaves the kind of function as the reason for
    // the refusal.
    std::vector<double> memory(invert.function().ChainBytes() / sizeof(double) + 1);
    AdjustmentFunction chained;
    EXPECT_FALSE(chained.Chain(mixed, 2, memory.data(), memory.size() * sizeof(double)));
}

TEST(AdjustmentTables, AFunctionNotBuiltWritesNothing) {
    // At 32 bits the layer is passed over, so no tables are needed and Build returns false.
    const Built passedOver(FourCharKey("Alev"), docwriter::LevelsBlock{}.data(), ColourModel::Rgb, 32);
    EXPECT_FALSE(passedOver.built());
    // The -1 values are the filler set by Built::Apply, so finding them proves that the function
    // returned without touching its output.
    EXPECT_EQ(passedOver.Apply({{0, 32768, 65535}})[0], (std::vector<double>{-1.0, -1.0, -1.0}));
}

}  // namespace
}  // namespace compose_test
