// 32-bit light levels as bytes, and the prediction undone on inflated rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "rows/float_samples.h"
#include "rows/level_bytes.h"
#include "rows/row_prediction.h"
#include "tests/support/bytes.h"
#include "tests/support/image_data_writer.h"
#include "tests/support/light_levels.h"

namespace pixels_test {
namespace {

using docwriter::Bytes;
using imbrel::LevelKind;

// The levels as a 32-bit row stores them.
Bytes Stored(const std::vector<float>& levels) {
    Bytes row;
    docwriter::AppendRawRow(docwriter::Plane(levels), 0, levels.size(), 32, row);
    return row;
}

Bytes Converted(const std::vector<float>& levels, LevelKind kind) {
    Bytes row = Stored(levels);
    imbrel::LevelsToBytes(row.data(), static_cast<std::int32_t>(levels.size()), kind);
    row.resize(levels.size());
    return row;
}

// The formula, evaluated for one level.
int Formula(float level, LevelKind kind) {
    return static_cast<int>(docwriter::LevelByte(level, kind == LevelKind::Colour));
}

TEST(LightLevels, ColoursFollowTheCurveAmountsScale) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const std::vector<float> levels = {0.0f, 1.0f, 0.5f, 0.2f, 0.0031308f, -1.0f, 2.0f, kInfinity, -kInfinity,
                                       std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::denorm_min(), -0.0f};
    // Worked out by hand: 1.055 x 0.5^(1/2.4) - 0.055 = 0.7354, x 255 = 187.5 + 0.5; 0.2 gives 0.4845;
    // the straight part ends at 12.92 x 0.0031308 = 0.0404, x 255 = 10.3.
    EXPECT_EQ(Converted(levels, LevelKind::Colour), (Bytes{0, 255, 188, 124, 10, 0, 255, 255, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Converted(levels, LevelKind::Amount), (Bytes{0, 255, 128, 51, 1, 0, 255, 255, 0, 0, 0, 0, 0}));
}

// The bytes come from thresholds found once; around every change of byte they must still agree
// with the formula, to the last bit of the level.
TEST(LightLevels, EveryByteChangesWhereTheFormulaSays) {
    for (const LevelKind kind : {LevelKind::Colour, LevelKind::Amount}) {
        std::vector<float> near;
        float level = 0.0f;
        for (int k = 1; k <= 255; ++k) {
            // The smallest level of byte k, found by halving between levels of the bytes on each side.
            float low = level;
            float high = 1.0f;
            while (std::nextafter(low, 2.0f) < high) {
                const float middle = low + (high - low) / 2;
                (Formula(middle, kind) >= k ? high : low) = middle;
            }
            for (float around = std::nextafter(std::nextafter(low, 0.0f), 0.0f); around <= high;
                 around = std::nextafter(around, 2.0f)) {
                near.push_back(around);
            }
            near.push_back(std::nextafter(high, 2.0f));
            level = high;
        }
        const Bytes bytes = Converted(near, kind);
        for (std::size_t i = 0; i < near.size(); ++i) {
            ASSERT_EQ(bytes[i], Formula(near[i], kind)) << "level " << near[i];
        }
    }
}

// Levels in double precision (linear colours worked out from other samples) step to the next byte
// at the same level as the formula, to the last bit.
TEST(LightLevels, DoubleLevelsStepWhereTheFormulaSays) {
    for (const LevelKind kind : {LevelKind::Colour, LevelKind::Amount}) {
        const imbrel::LevelBytes& bytes = imbrel::LevelBytes::Of(kind);
        auto formula = [kind](double level) { return docwriter::LevelByte(level, kind == LevelKind::Colour); };
        double level = 0.0;
        for (std::uint32_t k = 1; k <= 255; ++k) {
            double low = level;
            double high = 1.0;
            while (std::nextafter(low, 2.0) < high) {
                const double middle = low + (high - low) / 2;
                (formula(middle) >= k ? high : low) = middle;
            }
            for (const double around : {std::nextafter(low, 0.0), low, high, std::nextafter(high, 2.0)}) {
                ASSERT_EQ(bytes(around), formula(around)) << "level " << around;
            }
            level = high;
        }
        for (const double outside : {-0.5, 1.5, std::numeric_limits<double>::quiet_NaN(), -0.0}) {
            EXPECT_EQ(bytes(outside), formula(outside)) << "level " << outside;
        }
    }
}

TEST(LightLevels, ConvertedInPlaceWithoutTouchingWhatFollows) {
    Bytes row = Stored({1.0f, 0.0f, 1.0f});
    row.push_back(0x77);
    imbrel::LevelsToBytes(row.data(), 3, LevelKind::Amount);
    EXPECT_EQ(Bytes(row.begin(), row.begin() + 3), (Bytes{255, 0, 255}));
    EXPECT_EQ(row.back(), 0x77);
}

struct PredictedRow {
    const char* what;
    std::int32_t depth;
    std::int32_t width;
    Bytes stored;    // as inflated
    Bytes expected;  // worked out by hand
};

TEST(Prediction, RunningSumsWithinTheRow) {
    const PredictedRow cases[] = {
        {"8 bits, wrapping", 8, 4, {200, 100, 1, 0xFF}, {200, 44, 45, 44}},
        {"8 bits, one sample", 8, 1, {7}, {7}},
        {"16 bits on big-endian samples, carrying into the high byte", 16, 3, {0x12, 0xF0, 0x00, 0x20, 0xFF, 0xFF},
         {0x12, 0xF0, 0x13, 0x10, 0x13, 0x0F}},
        // Sums 3F 3F C0 80 00 00 ..., regrouped: sample 0 takes bytes 0, 3, 6, 9.
        {"32 bits, summed as bytes then regrouped", 32, 3, {0x3F, 0x00, 0x81, 0xC0, 0x80, 0, 0, 0, 0, 0, 0, 0},
         {0x3F, 0x80, 0, 0, 0x3F, 0x00, 0, 0, 0xC0, 0x00, 0, 0}},
    };
    for (const PredictedRow& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stored = c.stored;
        Bytes row(c.stored.size() + 1, 0xEE);
        imbrel::UndoPrediction(c.depth, stored.data(), row.data(), c.width);
        EXPECT_EQ(Bytes(row.begin(), row.end() - 1), c.expected);
        EXPECT_EQ(row.back(), 0xEE) << "wrote past the row";
    }
}

}  // namespace
}  // namespace pixels_test
