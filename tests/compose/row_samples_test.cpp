// Stored samples become values, and composed values become stored samples, with the same bits at every
// width and wherever a row ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "compose/band_channels.h"
#include "compose/composed_samples.h"

namespace {

using imbrel::Lanes;

// Compares the row converters with scalar arithmetic written out in the tests, at four lane
// settings. SampleValues gets stored bytes, high byte first where a sample has several, and at
// depths 8 and 16 its doubles are compared bit for bit. ComposedSamples gets generated values and
// alphas, and its bytes are compared with bytes built sample by sample. The seeds are fixed, so a
// failure repeats. Odd row lengths leave samples over after the last whole vector.
constexpr Lanes kEveryWidth[] = {Lanes::One, Lanes::Two, Lanes::Four, Lanes::Widest};

// Compares bytes, so 0.0 and -0.0 count as different, which == would miss. The empty check keeps a
// possibly null data() out of memcmp.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

std::vector<std::uint8_t> BigEndian32(const std::vector<float>& levels) {
    std::vector<std::uint8_t> bytes;
    for (const float level : levels) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &level, sizeof bits);
        // Shifts of 24, 16, 8 and 0 put the high byte first whatever the host's order: 1.0f, with
        // bits 0x3F800000, becomes 3F 80 00 00.
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(bits >> (24 - 8 * b)));
    }
    return bytes;
}

// Every level of the depth, a few of them again so that the row ends past a whole vector.
TEST(SampleValuesTest, EveryLevelIsItsLevelOverTop) {
    for (const std::int32_t depth : {8, 16}) {
        const std::int32_t top = depth == 8 ? 255 : 65535;
        const imbrel::SampleScale scale{imbrel::GridOf(top), depth};
        std::vector<std::uint8_t> stored;
        std::vector<double> expected;
        // This makes top + 8 samples, 263 at depth 8: levels 0 to 255, then 0 to 6 again. Both 263
        // and the 65543 of depth 16 are odd, so no vector of two or more lanes ends with the row.
        for (std::int32_t level = 0; level <= top + 7; ++level) {
            const std::int32_t taken = level % (top + 1);
            if (depth == 16) stored.push_back(static_cast<std::uint8_t>(taken >> 8));
            stored.push_back(static_cast<std::uint8_t>(taken));
            expected.push_back(taken / static_cast<double>(top));
        }
        for (const Lanes lanes : kEveryWidth) {
            // The shorter counts read a prefix of the same bytes, so the expected values are the
            // same prefix.
            for (const std::size_t count : {expected.size(), std::size_t{1}, std::size_t{3}, std::size_t{13}}) {
                std::vector<double> values(count);
                imbrel::SampleValues(stored.data(), static_cast<std::int32_t>(count), scale, values.data(), lanes);
                EXPECT_TRUE(SameBits(values, std::vector<double>(expected.begin(), expected.begin() + count)))
                    << "depth " << depth << ", lanes " << int(lanes) << ", " << count << " samples";
            }
        }
    }
}

TEST(SampleValuesTest, LightLevelsAreClampedToZeroAndOne) {
    // Covers both sides of the range and NaN, which has to come out as 0. The comparison is by
    // value here, so a result of -0.0 would pass as 0.
    const std::vector<float> levels = {0.25f, -0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f};
    const std::vector<std::uint8_t> stored = BigEndian32(levels);
    std::vector<double> values(levels.size());
    imbrel::SampleValues(stored.data(), static_cast<std::int32_t>(levels.size()), {imbrel::GridOf(65535), 32},
                         values.data());
    EXPECT_EQ(values, (std::vector<double>{0.25, 0, 1, 0, 1, 0}));
}

// Canvas values as the steps leave them: on the grid mostly, off it where a step leaves them unrounded,
// zeros and ones among them.
std::vector<double> CanvasValues(std::size_t count, double top, std::uint32_t seed) {
    std::vector<double> values(count);
    std::uint32_t state = seed * 2654435761u + 1u;
    for (double& value : values) {
        // Unsigned arithmetic wraps, so the sequence is the same on every run. The low bits of
        // such a generator repeat quickly, hence the shift by 8 before picking.
        state = state * 1664525u + 1013904223u;
        const std::uint32_t pick = state >> 8;
        // The first test that fits decides: 35 gives 0.0 though it also divides by 5. With top
        // 255, a pick of 9 gives 9/100003, off the grid, and 22 gives 22/255, on it.
        value = pick % 7 == 0   ? 0.0
                : pick % 5 == 0 ? 1.0
                : pick % 3 == 0 ? (pick % 100003) / 100003.0
                                : static_cast<double>(pick % static_cast<std::uint32_t>(top + 1)) / top;
    }
    return values;
}

// The level of x, half to even and clamped, as the grid puts values.
std::int32_t LevelOf(double x, double top) {
    // In the default rounding mode a half goes to the even level: 0.5 with top 255 is 127.5 and
    // becomes 128.
    const double level = std::nearbyint(x * top);
    return static_cast<std::int32_t>(level < 0 ? 0 : level > top ? top : level);
}

TEST(ComposedSamplesTest, EveryWidthGivesTheSamplesOfTheFormula) {
    for (const std::int32_t depth : {8, 16, 32}) {
        // Depth 32 shares the top of depth 16, because matted light values are put on that grid as
        // well.
        const double top = depth == 8 ? 255 : 65535;
        for (const bool matted : {false, true}) {
            for (const std::int32_t pixels : {0, 1, 2, 5, 8, 15, 33, 1000}) {
                const auto n = static_cast<std::size_t>(pixels);
                const std::vector<double> values = CanvasValues(n, top, 1);
                const std::vector<double> alphas = CanvasValues(n, top, 2);
                std::vector<std::uint8_t> expected;
                for (std::size_t x = 0; x < n; ++x) {
                    // Matted: x α + (1 - α), put on the grid; at depths 8 and 16 the sample is its level.
                    const double value = matted ? LevelOf(values[x] * alphas[x] + (1 - alphas[x]), top) / top : values[x];
                    // A value of 0 at alpha 0.5 and depth 8 is matted to 0.5, rounds to 128/255,
                    // and is stored as 128.
                    const std::int32_t level = LevelOf(value, top);
                    if (depth == 8) expected.push_back(static_cast<std::uint8_t>(level));
                    if (depth == 16) {
                        expected.push_back(static_cast<std::uint8_t>(level >> 8));
                        expected.push_back(static_cast<std::uint8_t>(level));
                    }
                    if (depth == 32) {
                        // Narrowed to float but, when unmatted, not rounded to the grid, so values
                        // off the grid must survive here.
                        const std::vector<std::uint8_t> bytes = BigEndian32({static_cast<float>(value)});
                        expected.insert(expected.end(), bytes.begin(), bytes.end());
                    }
                }
                for (const Lanes lanes : kEveryWidth) {
                    // One guard byte follows the row. With no pixels the buffer is the guard
                    // alone, so any write at all shows.
                    std::vector<std::uint8_t> out(expected.size() + 1, 0xA5);
                    imbrel::ComposedSamples({values.data(), matted ? alphas.data() : nullptr, pixels, depth, top},
                                            out.data(), lanes);
                    EXPECT_EQ(out.back(), 0xA5) << "written past the row";
                    out.pop_back();
                    EXPECT_EQ(out, expected) << "depth " << depth << ", matted " << matted << ", " << pixels
                                             << " pixels, lanes " << int(lanes);
                }
            }
        }
    }
}

}  // namespace
