// Un-matting colour stored matted with white: the formula at its edges, and rows of both sample sizes.
#include "pixels/unmatting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tests/support/bytes.h"

namespace pixels_test {
namespace {

struct UnmatteCase {
    std::uint32_t c;
    std::uint32_t a;
    std::uint32_t top;
    std::uint32_t expected;
};

TEST(UnmatteSampleTest, EdgesOfTheFormula) {
    const UnmatteCase cases[] = {
        // No alpha or full alpha: the colour as stored.
        {17, 0, 255, 17},
        {200, 255, 255, 200},
        {1234, 0, 65535, 1234},
        {1234, 65535, 65535, 1234},
        // a = 1: only white and the value just below it tell anything.
        {255, 1, 255, 255},
        {254, 1, 255, 0},
        {65535, 1, 65535, 65535},
        {65534, 1, 65535, 0},
        // a = M - 1: close to the stored value; M stays M, the product needs 64 bits at depth 16.
        {255, 254, 255, 255},
        {128, 254, 255, 128},
        {0, 254, 255, 0},
        {65535, 65534, 65535, 65535},
        {32768, 65534, 65535, 32768},
        {0, 65534, 65535, 0},
        // c below M - a is darker than black matted: 0; at M - a it is black.
        {154, 100, 255, 0},
        {155, 100, 255, 0},
        {156, 100, 255, 3},
        {35534, 30000, 65535, 0},
        {35535, 30000, 65535, 0},
        {35536, 30000, 65535, 2},
        // c = M is white under any alpha.
        {255, 128, 255, 255},
        {65535, 40000, 65535, 65535},
        // Between the edges: the quotient rounded down.
        {200, 128, 255, 145},
        {50000, 40000, 65535, 40083},
    };
    for (const UnmatteCase& c : cases) {
        EXPECT_EQ(imbrel::UnmatteSample(c.c, c.a, c.top), c.expected) << "c " << c.c << ", a " << c.a << ", M " << c.top;
    }
}

// Matting a straight colour with white and un-matting it gives the colour back, within what the
// rounding of the matted value can hide under that alpha.
TEST(UnmatteSampleTest, UndoesTheMattingOfEveryByte) {
    for (std::uint32_t a = 1; a < 255; ++a) {
        for (std::uint32_t c = 0; c < 256; ++c) {
            const auto stored = static_cast<std::uint32_t>(std::nearbyint((c * a + 255.0 * (255 - a)) / 255.0));
            const auto back = static_cast<double>(imbrel::UnmatteSample(stored, a, 255));
            ASSERT_LE(std::abs(back - c), 255.0 / (2 * a) + 1) << "c " << c << ", a " << a;
        }
    }
}

TEST(UnmatteRowTest, EachSampleAgainstItsAlpha) {
    docwriter::Bytes colour = {200, 17, 154, 255};
    const docwriter::Bytes alpha = {128, 0, 100, 1};
    imbrel::UnmatteRow(colour.data(), alpha.data(), 4, 1);
    EXPECT_EQ(colour, (docwriter::Bytes{145, 17, 0, 255}));
}

TEST(UnmatteRowTest, SixteenBitSamplesMostSignificantFirst) {
    // 50000 under 40000, 32768 under 32768, and 0x1234 under 0xFFFF (full: kept).
    docwriter::Bytes colour = {0xC3, 0x50, 0x80, 0x00, 0x12, 0x34};
    const docwriter::Bytes alpha = {0x9C, 0x40, 0x80, 0x00, 0xFF, 0xFF};
    imbrel::UnmatteRow(colour.data(), alpha.data(), 3, 2);
    EXPECT_EQ(colour, (docwriter::Bytes{0x9C, 0x93, 0x00, 0x02, 0x12, 0x34}));
}

}  // namespace
}  // namespace pixels_test
