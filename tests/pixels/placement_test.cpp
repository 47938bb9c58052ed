// Placing decoded rows into the interleaved block: every placement, the span bounds, MulDiv255.
#include "pixels/placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pixels/delivered_layout.h"
#include "pixels/row_clearing.h"
#include "tests/support/bytes.h"

namespace pixels_test {
namespace {

using docwriter::Bytes;
using imbrel::Placement;
using imbrel::SampleTarget;

// Checks the rounding arithmetic first, then the code that uses it to place rows and fills into an
// interleaved block. Short rows are compared with bytes worked out by hand, which Place runs
// through PlaceChannelRow between guard bytes. Long rows are compared with PlacedByte, which
// applies the same rules one byte at a time. The last tests compare rows cleared on their first
// write with a block cleared beforehand, and check fills by column range.
TEST(MulDiv255Test, RoundsToNearestWithHalvesUp) {
    const struct {
        int a, b, expected;
    } cases[] = {{255, 255, 255}, {128, 255, 128}, {128, 128, 64}, {200, 100, 78}, {1, 127, 0}, {1, 128, 1}, {0, 255, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(imbrel::MulDiv255(static_cast<std::uint8_t>(c.a), static_cast<std::uint8_t>(c.b)), c.expected)
            << c.a << " x " << c.b;
    }
    // The shortcut must equal the plain rounded quotient for every pair of bytes.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            // Adding half the divisor before dividing rounds to nearest: 1 x 127 gives 509 / 510 =
            // 0, and 1 x 128 gives 511 / 510 = 1. An exact half cannot occur, because 2ab is even
            // while an odd multiple of 255 is odd.
            const int rounded = (2 * a * b + 255) / 510;
            // The assertion ends the test at the first wrong pair, so a broken shortcut does not
            // report thousands of them.
            ASSERT_EQ(imbrel::MulDiv255(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)), rounded)
                << a << " x " << b;
        }
    }
}

TEST(MulDiv255Test, SixteenBitSamplesScaleTheSameWay) {
    // The product here is 4294836225, which fits 32 bits only when unsigned.
    EXPECT_EQ(imbrel::MulDiv65535(65535, 65535), 65535);
    EXPECT_EQ(imbrel::MulDiv65535(32768, 65535), 32768);
    // 32767 / 65535 lies just below one half and 32768 / 65535 just above it, so this pair pins
    // the rounding point.
    EXPECT_EQ(imbrel::MulDiv65535(1, 32767), 0);
    EXPECT_EQ(imbrel::MulDiv65535(1, 32768), 1);
    EXPECT_EQ(imbrel::MulDiv65535(51400, 25700), 20157);  // 20156.86
}

// A colour table whose entry 7 is (1, 2, 3) and entry 0x12 is (9, 8, 7).
std::vector<std::uint8_t> Table() {
    std::vector<std::uint8_t> table(768, 0);
    // Entry i takes the three adjacent bytes from 3i on: entry 7 starts at 21, entry 0x12 (18) at
    // 54.
    table[21] = 1, table[22] = 2, table[23] = 3;
    table[54] = 9, table[55] = 8, table[56] = 7;
    return table;
}

struct PlaceCase {
    const char* what;
    std::int32_t columns;
    // Bytes from one pixel to the next in the block; 0 marks a row of packed bits.
    std::int32_t step;
    std::int32_t outputSampleBytes;
    // Independent of the output size: two source bytes with one output byte keep only the high
    // byte of each sample.
    std::int32_t sourceSampleBytes;
    SampleTarget target;
    Bytes before;  // the row as the block holds it
    Bytes source;
    // Counted in samples, not bytes: the 16-bit cases pass four source bytes with a length of 2,
    // and the bitmap row passes two bytes with a length of 12.
    std::int32_t length;
    // The column that receives the first source sample. It does not skip anything in the source.
    std::int32_t start;
    Bytes expected;
};

constexpr SampleTarget Target(Placement placement, std::int32_t offset, bool inverted = false) {
    // The aggregate takes inverted before the offset, the reverse of this helper's parameters.
    return {placement, inverted, offset};
}

// Places one row into a one-row block; bytes around the row show writes outside it.
Bytes Place(const PlaceCase& c, const std::vector<std::uint8_t>& table) {
    std::vector<std::uint8_t> block(c.before.size() + 8, 0xEE);
    // The row sits between four guard bytes on each side, which is why the frame below starts at
    // block.data() + 4.
    std::copy(c.before.begin(), c.before.end(), block.begin() + 4);
    // Step 0 stands for a bitmap delivered as its bits: a row of (columns + 7) / 8 bytes.
    const std::int32_t rowBytes = c.step == 0 ? (c.columns + 7) / 8 : c.columns * c.step;
    const imbrel::PixelFrame frame{block.data() + 4, 1, c.columns, rowBytes, c.step,
                                   c.outputSampleBytes, c.sourceSampleBytes, table.data()};
    const std::vector<std::uint8_t> source(c.source.begin(), c.source.end());
    imbrel::PlaceChannelRow(frame, c.target, 0, source.data(), c.length, c.start);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), Bytes(4, 0xEE)) << "wrote before the block";
    EXPECT_EQ(Bytes(block.end() - 4, block.end()), Bytes(4, 0xEE)) << "wrote after the block";
    return Bytes(block.begin() + 4, block.end() - 4);
}

// The closing cases hold the rule that a write which does not fit in the pixel is dropped whole: a
// 16-bit sample at offset 2 would need bytes 2 and 3 of a three-byte pixel, so not even byte 2
// changes. Table expansion and black touch three bytes and therefore need a step of at least 3.
TEST(PlaceChannelRowTest, EveryPlacement) {
    // 16-bit source samples come high byte first and are stored low byte first, so 0x12, 0x34
    // lands as 0x34, 0x12. Inverted, 0x1234 becomes 0xEDCB and lands as 0xCB, 0xED. Multiply
    // inverted turns 155 into 100 before scaling 200 to 78. Ink lowers one byte of the pixel,
    // while black lowers three: 100 taken off 245, 235, 5 leaves 145, 135, 0.
    const PlaceCase cases[] = {
        {"store into byte 1 of 3", 3, 3, 1, 1, Target(Placement::Store, 1), Bytes(9, 0x11), {1, 2, 3}, 3, 0,
         {0x11, 1, 0x11, 0x11, 2, 0x11, 0x11, 3, 0x11}},
        {"store inverted", 2, 2, 1, 1, Target(Placement::Store, 0, true), Bytes(4, 0x11), {0x30, 0x00}, 2, 0,
         {0xCF, 0x11, 0xFF, 0x11}},
        {"store with step 1", 3, 1, 1, 1, Target(Placement::Store, 0), Bytes(3, 0x11), {4, 5, 6}, 3, 0, {4, 5, 6}},
        {"store inverted with step 1", 2, 1, 1, 1, Target(Placement::Store, 0, true), Bytes(2, 0x11), {0, 10}, 2, 0,
         {255, 245}},
        {"16-bit source gives its high byte", 2, 3, 1, 2, Target(Placement::Store, 1), Bytes(6, 0),
         {0x12, 0x34, 0x56, 0x78}, 2, 0, {0, 0x12, 0, 0, 0x56, 0}},
        {"16-bit samples stored little-endian", 2, 4, 2, 2, Target(Placement::Store, 2), Bytes(8, 0),
         {0x12, 0x34, 0xAB, 0xCD}, 2, 0, {0, 0, 0x34, 0x12, 0, 0, 0xCD, 0xAB}},
        {"16-bit samples inverted", 1, 2, 2, 2, Target(Placement::Store, 0, true), Bytes(2, 0), {0x12, 0x34}, 1, 0,
         {0xCB, 0xED}},
        {"multiply", 2, 2, 1, 1, Target(Placement::Multiply, 1), {0, 200, 0, 255}, {100, 128}, 2, 0,
         {0, 78, 0, 128}},
        {"multiply inverted uses 255 - v", 1, 2, 1, 1, Target(Placement::Multiply, 1, true), {0, 200}, {155}, 1, 0,
         {0, 78}},
        {"multiply 16-bit", 1, 2, 2, 2, Target(Placement::Multiply, 0), {0xFF, 0xFF}, {0x80, 0x00}, 1, 0,
         {0x00, 0x80}},
        {"table expansion", 2, 4, 1, 1, Target(Placement::ExpandTable, 0), Bytes(8, 0x11), {7, 0x12}, 2, 0,
         {1, 2, 3, 0x11, 9, 8, 7, 0x11}},
        {"table expansion of 16-bit samples indexes by the high byte", 1, 3, 1, 2,
         Target(Placement::ExpandTable, 0), Bytes(3, 0), {0x12, 0xFF}, 1, 0, {9, 8, 7}},
        {"bitmap: 0 black, 1 white", 2, 3, 1, 1, Target(Placement::ExpandBitmap, 0), Bytes(6, 0x11), {0, 1}, 2, 0,
         {0, 0, 0, 255, 255, 255}},
        {"ink is taken off its one sample, not below 0", 2, 3, 1, 1, Target(Placement::SubtractInk, 1),
         {9, 255, 9, 9, 40, 9}, {10, 50}, 2, 0, {9, 245, 9, 9, 0, 9}},
        {"ink with 16-bit source uses the high byte", 1, 3, 1, 2, Target(Placement::SubtractInk, 2), {9, 9, 200},
         {100, 0xFF}, 1, 0, {9, 9, 100}},
        {"black without ink keeps the colour", 1, 3, 1, 1, Target(Placement::SubtractBlack, 0), {245, 235, 5}, {0},
         1, 0, {245, 235, 5}},
        {"black is taken off, not below 0", 1, 3, 1, 1, Target(Placement::SubtractBlack, 0), {245, 235, 5}, {100},
         1, 0, {145, 135, 0}},
        {"black with 16-bit source uses the high byte", 1, 3, 1, 2, Target(Placement::SubtractBlack, 0),
         {245, 235, 5}, {100, 0xFF}, 1, 0, {145, 135, 0}},
        {"skip writes nothing", 2, 1, 1, 1, Target(Placement::Skip, 0), {8, 9}, {1, 2}, 2, 0, {8, 9}},
        {"bitmap bits copied as the row", 12, 0, 1, 1, Target(Placement::CopyBits, 0), {0, 0}, {0xA5, 0xC0}, 12, 0,
         {0xA5, 0xC0}},
        {"a byte beyond the pixel is not written", 2, 3, 1, 1, Target(Placement::Store, 3), Bytes(6, 0x11), {1, 2},
         2, 0, Bytes(6, 0x11)},
        {"a negative offset is not written", 2, 1, 1, 1, Target(Placement::Store, -1), Bytes(2, 0x11), {1, 2}, 2, 0,
         Bytes(2, 0x11)},
        {"a 16-bit sample that would leave the pixel", 1, 3, 2, 2, Target(Placement::Store, 2), Bytes(3, 0x11),
         {1, 2}, 1, 0, Bytes(3, 0x11)},
        {"three bytes need a pixel of three", 2, 2, 1, 1, Target(Placement::ExpandTable, 0), Bytes(4, 0x11), {7, 7},
         2, 0, Bytes(4, 0x11)},
        {"black needs a pixel of three", 1, 2, 1, 1, Target(Placement::SubtractBlack, 0), Bytes(2, 0x11), {7}, 1, 0,
         Bytes(2, 0x11)},
    };
    const std::vector<std::uint8_t> table = Table();
    for (const PlaceCase& c : cases) EXPECT_EQ(Place(c, table), c.expected) << c.what;
}

TEST(PlaceChannelRowTest, SpansStayInsideTheRow) {
    const SampleTarget store = Target(Placement::Store, 0);
    const Bytes source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A span that passes the end keeps its length and shifts: five samples at column 8 of 10 start
    // at column 5 instead. Only a span longer than the row loses samples, from its tail. A start
    // of -3 becomes 0 without dropping samples, so 1, 2 still come first.
    const PlaceCase cases[] = {
        {"a span passing the end moves left", 10, 1, 1, 1, store, Bytes(10, 0), source, 5, 8,
         {0, 0, 0, 0, 0, 1, 2, 3, 4, 5}},
        {"a span longer than the row is cut", 10, 1, 1, 1, store, Bytes(10, 0), source, 12, 0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"a negative start counts as 0", 4, 1, 1, 1, store, Bytes(4, 0), source, 2, -3, {1, 2, 0, 0}},
        {"a span inside the row", 4, 2, 1, 1, store, Bytes(8, 0), source, 2, 1, {0, 0, 1, 0, 2, 0, 0, 0}},
        {"nothing to place", 4, 1, 1, 1, store, Bytes(4, 0), source, 0, 1, Bytes(4, 0)},
    };
    const std::vector<std::uint8_t> table = Table();
    for (const PlaceCase& c : cases) EXPECT_EQ(Place(c, table), c.expected) << c.what;
}

// The expected byte at `offset` of a pixel holding `old` after sample v, pixel by pixel.
std::uint8_t PlacedByte(Placement placement, bool inverted, std::uint8_t old, std::uint8_t v) {
    // Inversion comes before the multiplication, so an inverted Multiply scales by 255 - v.
    const auto value = inverted ? static_cast<std::uint8_t>(255 - v) : v;
    if (placement == Placement::Multiply) return imbrel::MulDiv255(old, value);
    // Both subtractions use v itself, not the inverted value; the test below runs them only
    // without inversion.
    if (placement == Placement::SubtractInk || placement == Placement::SubtractBlack) {
        return old > v ? static_cast<std::uint8_t>(old - v) : 0;
    }
    return value;
}

// Rows long enough to be placed many pixels at a time, from starts that are not a multiple of
// anything, against the rule applied pixel by pixel; repeated values (fills) and the high bytes of
// 16-bit samples as well.
TEST(PlaceChannelRowTest, LongSpansMatchPixelByPixel) {
    constexpr std::int32_t kColumns = 53;
    // Sized for the widest step, 4; narrower steps use the first step * kColumns bytes. The source
    // likewise has room for 16-bit samples.
    Bytes before(4 * kColumns);
    Bytes source(2 * kColumns);
    std::uint32_t state = 12345;
    for (Bytes* bytes : {&before, &source}) {
        for (std::uint8_t& byte : *bytes) {
            // A linear congruential sequence from a fixed seed, so each run sees the same bytes
            // and a failure can be repeated. The unsigned arithmetic wraps at 2^32 by definition.
            // The top byte is taken because the low bits of such a sequence repeat after short
            // periods.
            state = state * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(state >> 24);
        }
    }
    const struct {
        Placement placement;
        std::int32_t writes;  // bytes from the offset on
    } placements[] = {
        {Placement::Store, 1}, {Placement::Multiply, 1}, {Placement::SubtractInk, 1}, {Placement::SubtractBlack, 3}};
    for (const auto& p : placements) {
        for (std::int32_t step = 1; step <= 4; ++step) {
            // Tries each offset at which the write stays inside the pixel. SubtractBlack, with its
            // three bytes, runs only at step 3 with offset 0 and at step 4 with offsets 0 and 1.
            for (std::int32_t offset = 0; offset + p.writes <= step; ++offset) {
                for (const bool inverted : {false, true}) {
                    const bool subtracts = p.placement == Placement::SubtractInk || p.placement == Placement::SubtractBlack;
                    if (subtracts && inverted) continue;
                    for (const std::int32_t sourceBytes : {1, 2, 0}) {  // 0: a fill
                        const bool fill = sourceBytes == 0;
                        for (const std::int32_t start : {0, 5}) {
                            SCOPED_TRACE(testing::Message() << "placement " << static_cast<int>(p.placement) << ", step "
                                                            << step << ", offset " << offset << ", inverted "
                                                            << inverted << ", source bytes " << sourceBytes
                                                            << ", start " << start);
                            // Each combination starts from a new copy, because Multiply and the
                            // subtractions depend on the bytes already there.
                            std::vector<std::uint8_t> block(before.begin(), before.begin() + step * kColumns);
                            // A fill has no source row, so its sourceBytes of 0 is raised to 1 for
                            // the frame.
                            const imbrel::PixelFrame frame{block.data(), 1, kColumns, step * kColumns, step, 1,
                                                           std::max(sourceBytes, 1), nullptr};
                            const SampleTarget target = Target(p.placement, offset, inverted);
                            if (fill) {
                                // Multiplying by 257 repeats the byte in both halves of the 16-bit
                                // value: 0x30 becomes 0x3030. FillSpan takes the end column,
                                // exclusive, where PlaceChannelRow takes a length, so the same
                                // span is kColumns here and kColumns - start there.
                                imbrel::FillSpan(frame, target, 0, static_cast<std::uint16_t>(source[0] * 257), start,
                                                 kColumns);
                            } else {
                                imbrel::PlaceChannelRow(frame, target, 0, source.data(), kColumns - start, start);
                            }
                            Bytes expected(before.begin(), before.begin() + step * kColumns);
                            for (std::int32_t x = start; x < kColumns; ++x) {
                                // The index counts from the start of the span. With sourceBytes 2
                                // it lands on the high byte of each sample, and with 0 it stays on
                                // source[0], the value of the fill.
                                const std::uint8_t v = source[static_cast<std::size_t>((x - start) * sourceBytes)];
                                for (std::int32_t b = offset; b < offset + p.writes; ++b) {
                                    std::uint8_t& byte = expected[static_cast<std::size_t>(x * step + b)];
                                    byte = PlacedByte(p.placement, inverted, byte, v);
                                }
                            }
                            // Comparing the whole row also catches writes before start and into
                            // the other bytes of a pixel.
                            EXPECT_EQ(Bytes(block.begin(), block.end()), expected);
                        }
                    }
                }
            }
        }
    }
}

// Rows cleared just before their first write, some of them in the same pass as a whole row's
// store, end up as a block cleared first and then written.
TEST(PlaceChannelRowTest, RowsClearedOnTheirFirstWriteAsIfClearedFirst) {
    constexpr std::int32_t kRows = 3, kColumns = 37;
    const struct {
        std::int32_t samples;
        std::int32_t colorSamples;
    } pixels[] = {{2, 1}, {3, 3}, {4, 3}};
    Bytes source(2 * kColumns);
    // 37 is odd, so the 74 bytes are all different and a sample put in the wrong column cannot
    // match by chance.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (const auto& pixel : pixels) {
        for (const std::int32_t sourceBytes : {1, 2}) {
            SCOPED_TRACE(testing::Message() << pixel.samples << " samples, source bytes " << sourceBytes);
            imbrel::DeliveredLayout layout{};
            layout.rows = kRows;
            layout.columns = kColumns;
            layout.samples = pixel.samples;
            layout.colorSamples = pixel.colorSamples;
            layout.sampleBytes = 1;
            layout.step = pixel.samples;
            layout.rowBytes = layout.step * kColumns;
            const auto blockBytes = static_cast<std::size_t>(kRows * layout.rowBytes);
            // The first sample inverted, not into row 0, which only the end clears; then the others
            // but the last (an alpha sample keeps its cleared value) into row 2.
            auto place = [&](std::vector<std::uint8_t>& block, imbrel::RowClearing* clearing) {
                const imbrel::PixelFrame frame{block.data(), kRows, kColumns, layout.rowBytes, layout.step, 1,
                                               sourceBytes, nullptr, clearing};
                // Each of these stores is the first write to its row, and so the one that triggers
                // the clearing when there is a RowClearing.
                for (std::int32_t row = 1; row < kRows; ++row) {
                    imbrel::PlaceChannelRow(frame, Target(Placement::Store, 0, true), row, source.data(), kColumns, 0);
                }
                // Row 2 was written by the loop above, so it must not be cleared again, or its
                // first sample would be lost. With 2 samples the loop does nothing, with 3 it
                // places offset 1, and with 4 offsets 1 and 2.
                for (std::int32_t offset = 1; offset < pixel.samples - 1; ++offset) {
                    imbrel::PlaceChannelRow(frame, Target(Placement::Store, offset), 2, source.data(), kColumns, 0);
                }
                // Has to follow the last placement: rows that no store reached, here row 0, are
                // cleared only now.
                if (clearing != nullptr) clearing->Finish();
            };
            // Both blocks start from the same non-zero filler, so a row that the lazy path forgets
            // to clear differs from the other block.
            std::vector<std::uint8_t> lazy(blockBytes, 0xA5);
            // Bound to the vector's storage, so lazy must not be resized while clearing is in use.
            imbrel::RowClearing clearing(layout, lazy.data());
            place(lazy, &clearing);
            std::vector<std::uint8_t> first(blockBytes, 0xA5);
            // Clears all rows before anything is placed; the other way round it would wipe the
            // samples.
            imbrel::ClearRows(layout, first.data(), 0, layout.rows);
            place(first, nullptr);
            EXPECT_EQ(Bytes(lazy.begin(), lazy.end()), Bytes(first.begin(), first.end()));
        }
    }
}

TEST(FillSpanTest, FillsColumnsCutToTheRow) {
    // The span runs from start up to but not including end: 1 to 3 changes columns 1 and 2. An end
    // of 99 stops at the fourth column, and a start of 3 with an end of 2 writes nothing. Multiply
    // scales 100 by 200 to 78 in the first pixel alone.
    const struct {
        const char* what;
        std::int32_t step;
        std::int32_t outputSampleBytes;
        SampleTarget target;
        // Given as 16 bits whatever the output size. The 8-bit cases pass a byte times 257, while
        // 0x1234 at two output bytes is stored as 0x34, 0x12.
        std::uint16_t value;
        std::int32_t start;
        std::int32_t end;
        Bytes before;
        Bytes expected;
    } cases[] = {
        {"store, step 1", 1, 1, Target(Placement::Store, 0), 0x30 * 257, 1, 3, Bytes(4, 9), {9, 0x30, 0x30, 9}},
        {"store inverted, step 1", 1, 1, Target(Placement::Store, 0, true), 0x30 * 257, 0, 2, Bytes(4, 9),
         {0xCF, 0xCF, 9, 9}},
        {"end cut to the row", 2, 1, Target(Placement::Store, 1), 7 * 257, 2, 99, Bytes(8, 0), {0, 0, 0, 0, 0, 7, 0, 7}},
        {"multiply", 2, 1, Target(Placement::Multiply, 1), 200 * 257, 0, 1, {0, 100, 0, 100}, {0, 78, 0, 100}},
        {"16-bit value", 2, 2, Target(Placement::Store, 0), 0x1234, 3, 4, Bytes(8, 0), {0, 0, 0, 0, 0, 0, 0x34, 0x12}},
        {"empty span", 1, 1, Target(Placement::Store, 0), 0, 3, 2, Bytes(4, 9), Bytes(4, 9)},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> block(c.before.begin(), c.before.end());
        const imbrel::PixelFrame frame{block.data(), 1, 4, 4 * c.step, c.step, c.outputSampleBytes, 1, nullptr};
        imbrel::FillSpan(frame, c.target, 0, c.value, c.start, c.end);
        EXPECT_EQ(Bytes(block.begin(), block.end()), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace pixels_test
