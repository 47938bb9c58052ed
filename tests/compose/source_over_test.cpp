// The source-over formula on vectors gives the bits the formula gives one pixel at a time, whatever the
// lanes and wherever a span ends.
#include "compose/source_over.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Values on the 8-bit grid and off it, zeros and ones among them, as canvases and sources hold them.
std::vector<double> Values(std::size_t count, std::uint32_t seed) {
    std::vector<double> values(count);
    std::uint32_t state = seed * 2654435761u + 1u;
    for (double& value : values) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t pick = state >> 8;
        value = pick % 7 == 0 ? 0.0 : pick % 11 == 0 ? 1.0 : (pick % 2 == 0 ? (pick % 256) / 255.0 : (pick % 100000) / 99999.0);
    }
    return values;
}

TEST(SourceOverTest, EveryLaneCountGivesTheBitsOfOnePixelAtATime) {
    for (const std::int32_t pixels : {0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 64, 1001}) {
        SCOPED_TRACE(pixels);
        const auto n = static_cast<std::size_t>(pixels);
        const std::vector<double> as = Values(n, 1), ab = Values(n, 2), cs = Values(n, 3), b = Values(n, 4), cb = Values(n, 5);
        std::vector<double> ar(n);
        for (std::size_t p = 0; p < n; ++p) ar[p] = as[p] + ab[p] * (1 - as[p]);
        std::vector<double> expected = cb;
        for (std::size_t p = 0; p < n; ++p) {
            const double cr = (as[p] * (1 - ab[p]) * cs[p] + as[p] * ab[p] * b[p] + (1 - as[p]) * ab[p] * cb[p]) / ar[p];
            if (as[p] != 0) expected[p] = imbrel::OnGrid(cr, 255);
        }
        for (const imbrel::Lanes lanes : {imbrel::Lanes::One, imbrel::Lanes::Two, imbrel::Lanes::Widest}) {
            std::vector<double> colour = cb;
            imbrel::SourceOverColour({as.data(), ar.data(), ab.data(), cs.data(), b.data(), colour.data(), pixels, 255}, lanes);
            EXPECT_TRUE(n == 0 || std::memcmp(colour.data(), expected.data(), n * sizeof(double)) == 0) << "lanes " << int(lanes);
        }
        // The alphas of a coverage of `cs` with opacity 0.7 and fill 0.3 over `ab`, and the backdrop's alpha put
        // on the grid.
        std::vector<double> sourceAlpha(n), resultAlpha(n), expectedSource(n), expectedResult(n);
        std::vector<double> expectedAlpha = ab;
        for (std::size_t p = 0; p < n; ++p) {
            expectedSource[p] = cs[p] * 0.7 * 0.3;
            expectedResult[p] = expectedSource[p] + ab[p] * (1 - expectedSource[p]);
            if (expectedSource[p] != 0) expectedAlpha[p] = imbrel::OnGrid(expectedResult[p], 65535);
        }
        for (const imbrel::Lanes lanes : {imbrel::Lanes::One, imbrel::Lanes::Two, imbrel::Lanes::Widest}) {
            imbrel::SourceOverAlphas(cs.data(), 0.7, 0.3, ab.data(), sourceAlpha.data(), resultAlpha.data(), pixels, lanes);
            std::vector<double> alpha = ab;
            imbrel::SourceOverAlphaOnGrid(sourceAlpha.data(), resultAlpha.data(), alpha.data(), pixels, 65535, lanes);
            EXPECT_TRUE(sourceAlpha == expectedSource && resultAlpha == expectedResult) << "lanes " << int(lanes);
            EXPECT_TRUE(n == 0 || std::memcmp(alpha.data(), expectedAlpha.data(), n * sizeof(double)) == 0) << "lanes " << int(lanes);
        }
    }
}

}  // namespace
