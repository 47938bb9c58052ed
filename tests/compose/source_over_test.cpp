// The source-over formula on vectors gives the bits the formula gives one pixel at a time, whatever the
// lanes and wherever a row ends; the grid's levels without a division are the division's.
#include "compose/source_over.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "compose/grid_scale.h"

namespace {

// Values on the 8-bit grid and off it, zeros and ones among them, as canvases and sources hold them.
std::vector<double> Values(std::size_t count, std::uint32_t seed) {
    std::vector<double> values(count);
    std::uint32_t state = seed * 2654435761u + 1u;
    for (double& value : values) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t pick = state >> 8;
        // Divisibility by 7 wins, then by 11: 77 gives 0.0. Of the rest, even picks land on the
        // grid, as 24 gives 24/255, and odd ones are divided by 99999, as 25 gives 25/99999.
        value = pick % 7 == 0 ? 0.0 : pick % 11 == 0 ? 1.0 : (pick % 2 == 0 ? (pick % 256) / 255.0 : (pick % 100000) / 99999.0);
    }
    return values;
}

// x on the grid as the formula puts it: the nearest level, half to even, clamped, over top.
double Rounded(double x, double top) {
    // Doubles of this size are spaced 1 apart, so adding it drops the fraction, and subtracting it
    // leaves the rounded level: 127.5 becomes 128. This needs the default rounding mode and a
    // compiler that does not cancel the two steps.
    constexpr double kRounder = 6755399441055744.0;
    double level = (x * top + kRounder) - kRounder;
    // Written so that a NaN, for which the comparison is false, becomes 0.
    level = level > 0 ? level : 0;
    level = level < top ? level : top;
    return level / top;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TEST(GridScaleTest, EveryLevelOverTopHasTheDivisionsBits) {
    for (const double top : {255.0, 65535.0}) {
        const imbrel::GridScale grid = imbrel::GridOf(top);
        std::int32_t differing = 0;
        for (std::int32_t level = 0; level <= static_cast<std::int32_t>(top); ++level) {
            const double divided = level / top;
            const double value = imbrel::GridLanes<double>(grid).Value(level);
            // Mismatches are counted, so a wrong scale gives one failure for each top instead of
            // thousands.
            differing += std::memcmp(&divided, &value, sizeof value) != 0 ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << "top " << top;
    }
}

TEST(SourceOverTest, EveryLaneCountGivesTheBitsOfOnePixelAtATime) {
    struct Case {
        int colours;
        double opacity;
        double fill;
        double top;
        bool opaqueBackdrop;  // where the division by an alpha of 1 is skipped
    };
    const Case cases[] = {
        {3, 1, 1, 255, false}, {3, 0.7, 0.3, 255, false}, {1, 1, 0.5, 65535, false},
        {4, 0.9, 1, 65535, false}, {3, 1, 1, 255, true}, {4, 0.4, 1, 255, true},
    };
    for (const Case& c : cases) {
        for (const std::int32_t pixels : {0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 64, 1001}) {
            SCOPED_TRACE(testing::Message() << c.colours << " colours, opacity " << c.opacity << ", fill " << c.fill
                                            << ", top " << c.top << ", opaque " << c.opaqueBackdrop << ", " << pixels
                                            << " pixels");
            const auto n = static_cast<std::size_t>(pixels);
            const auto planes = static_cast<std::size_t>(c.colours);
            // Data is planar: n values of the first colour, then the next. The canvas has one
            // plane more, its alpha, starting at planes * n. Different seeds keep the inputs from
            // moving together.
            const std::vector<double> coverage = Values(n, 1), source = Values(n * planes, 3), blend = Values(n * planes, 4);
            std::vector<double> canvas = Values(n * (planes + 1), 5);
            if (c.opaqueBackdrop) {
                for (std::size_t p = 0; p < n; ++p) canvas[planes * n + p] = 1;
            }
            // Starts as a copy because a pixel whose source alpha is 0 must keep its bits, even
            // where they are off the grid.
            std::vector<double> expected = canvas;
            for (std::size_t p = 0; p < n; ++p) {
                const double as = coverage[p] * c.opacity * c.fill;
                const double ab = canvas[planes * n + p];
                const double ar = as + ab * (1 - as);
                // Has to come before the division: with both alphas 0, ar is 0 too.
                if (as == 0) continue;
                for (std::size_t k = 0; k < planes; ++k) {
                    const double cb = canvas[k * n + p];
                    // The order of the operations is part of what is tested, since regrouping them
                    // can change the last bit. With as 0.5, ab 1, blend 0.8 and cb 0.2 the result
                    // is 0.5, which becomes 128/255. The divisor is the unrounded ar; the alpha is
                    // rounded separately below.
                    const double cr = (as * (1 - ab) * source[k * n + p] + as * ab * blend[k * n + p] + (1 - as) * ab * cb) / ar;
                    expected[k * n + p] = Rounded(cr, c.top);
                }
                expected[planes * n + p] = Rounded(ar, c.top);
            }
            for (const imbrel::Lanes lanes : {imbrel::Lanes::One, imbrel::Lanes::Two, imbrel::Lanes::Four, imbrel::Lanes::Widest}) {
                // Drawing happens in place, so every lane setting needs a fresh copy of the
                // canvas.
                std::vector<double> drawn = canvas;
                const auto stride = static_cast<std::int64_t>(n);
                imbrel::SourceOver({coverage.data(), c.opacity, c.fill, source.data(), stride, blend.data(), stride,
                                    drawn.data(), stride, c.colours, pixels, c.top},
                                   lanes);
                EXPECT_TRUE(SameBits(drawn, expected)) << "lanes " << int(lanes);
            }
        }
    }
}

}  // namespace
