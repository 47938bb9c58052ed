// Run-length rows, bit depths and CMYK inversion of one stored channel row.
#include "rows/scanline.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/pixels/pixel_fixture.h"

namespace pixels_test {
namespace {

using docwriter::Bytes;

// Checks how one stored channel row becomes pixel bytes, first with the run decoder UnpackRow
// alone, then with ReadChannelRow reading from a stream. Tables pair stored bytes with the exact
// result, and the UnpackRow loop or the fixture's Check runs them. Buffers start as 0xEE and are
// longer than the result, so a byte written too far shows. Depth, colour mode and compression come
// from the fixture's document, set before each read.
Bytes Repeat(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

struct UnpackCase {
    const char* what;
    Bytes packed;
    std::int32_t count;
    Bytes expected;
};

TEST(UnpackRowTest, RunsFillExactlyTheRow) {
    // A header byte counts as signed: 0 to 127 copies the next h + 1 bytes, a negative one repeats
    // the next byte 1 - h times. So 0x02 copies three, and 0xFE, which is -2, repeats three times.
    // 0x80 is -128 and repeats 129 times, where common PackBits readers skip it.
    const UnpackCase cases[] = {
        {"literal then repeat", {0x02, 0x41, 0x42, 0x43, 0xFE, 0x44}, 6, {0x41, 0x42, 0x43, 0x44, 0x44, 0x44}},
        {"0x80 repeats 129 times", {0x80, 0x55}, 129, Repeat(129, 0x55)},
        {"0x80 cut at a short row", {0x80, 0x55}, 5, Repeat(5, 0x55)},
        {"literal cut at the row's end", {0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 3, {0x01, 0x02, 0x03}},
        {"runs that end early leave zeros", {0x01, 0x0A, 0x0B}, 5, {0x0A, 0x0B, 0, 0, 0}},
        {"a literal short of its bytes", {0x04, 0x01, 0x02}, 5, {0x01, 0x02, 0, 0, 0}},
        {"a repeat without its byte", {0x03, 0x07, 0x08, 0x09, 0x0A, 0xFE}, 6, {0x07, 0x08, 0x09, 0x0A, 0, 0}},
        {"no stored bytes", {}, 4, {0, 0, 0, 0}},
        {"no pixels", {0x00, 0x11}, 0, {}},
    };
    for (const UnpackCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly sized: the sanitizer sees any read past the stored bytes.
        const std::vector<std::uint8_t> packed(c.packed.begin(), c.packed.end());
        // The four extra 0xEE bytes are a guard behind the row and must survive, even when a run
        // of 129 is cut to 5.
        std::vector<std::uint8_t> out(c.expected.size() + 4, 0xEE);
        imbrel::UnpackRow(packed.data(), static_cast<std::int32_t>(packed.size()), out.data(), c.count);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.count), c.expected);
        EXPECT_EQ(Bytes(out.begin() + c.count, out.end()), Repeat(4, 0xEE)) << "wrote past the row";
    }
}

// Runs of every length, each followed by a one-byte literal, so that a run copied or filled too
// far or not far enough shows in the byte after it.
TEST(UnpackRowTest, RunsOfEveryLength) {
    // Adds the marker literal 0xC3 to both sides. The count is taken before the guard bytes are
    // appended, so the decoder is told of run and marker only, while the comparison covers the
    // guard too.
    auto expectUnpacked = [](Bytes packed, Bytes expected) {
        packed.insert(packed.end(), {0x00, 0xC3});
        expected.push_back(0xC3);
        const auto count = static_cast<std::int32_t>(expected.size());
        expected.insert(expected.end(), 4, 0xEE);
        const std::vector<std::uint8_t> stored(packed.begin(), packed.end());
        std::vector<std::uint8_t> out(expected.size(), 0xEE);
        imbrel::UnpackRow(stored.data(), static_cast<std::int32_t>(stored.size()), out.data(), count);
        EXPECT_EQ(Bytes(out.begin(), out.end()), expected);
    };
    for (std::int32_t n = 1; n <= 129; ++n) {
        SCOPED_TRACE(testing::Message() << "run of " << n);
        // A literal's header is n - 1 and ends at 127, so 128 is the longest literal and only a
        // repeat reaches 129.
        if (n <= 128) {
            Bytes literal;
            for (std::int32_t i = 0; i < n; ++i) literal.push_back(static_cast<std::uint8_t>(i * 7 + 1));
            Bytes packed = {static_cast<std::uint8_t>(n - 1)};
            packed.insert(packed.end(), literal.begin(), literal.end());
            expectUnpacked(packed, literal);
        }
        // The header 1 - n goes from 0xFF for two repeats to 0x80 for 129. At n = 1 it would be 0,
        // which starts a literal.
        if (n >= 2) expectUnpacked({static_cast<std::uint8_t>(1 - n), 0x5A}, Repeat(static_cast<std::size_t>(n), 0x5A));
    }
}

struct RowCase {
    const char* what;
    std::int16_t bitDepth;
    std::int32_t colorMode;
    std::int16_t compression;
    Bytes stored;
    std::int32_t width;
    Bytes expected;
};

// The cases of one test share the fixture's document, so Check sets all three fields for each case
// and none carries over from the one before.
class ReadChannelRowTest : public PixelTest {
protected:
    void Check(const RowCase& c, bool amounts = false) {
        SCOPED_TRACE(c.what);
        document.bitDepth = c.bitDepth;
        document.colorMode = c.colorMode;
        document.compression = c.compression;
        Bytes stream = c.stored;
        stream.push_back(0x99);  // the next row's first byte, which must not be taken
        StreamOver(stream);
        const std::size_t size = c.stored.size() + c.expected.size() + 8;
        Bytes source(size, 0xEE);
        Bytes row(size, 0xEE);
        // A failed ASSERT returns from Check only, so the caller's loop still runs the remaining
        // cases.
        ASSERT_EQ(imbrel::ReadChannelRow(document, source.data(), row.data(),
                                         static_cast<std::int32_t>(c.stored.size()), c.width, amounts),
                  0);
        const auto end = row.begin() + static_cast<std::ptrdiff_t>(c.expected.size());
        EXPECT_EQ(Bytes(row.begin(), end), c.expected);
        EXPECT_EQ(Bytes(end, row.end()), Repeat(static_cast<std::size_t>(row.end() - end), 0xEE)) << "wrote past the row";
        // All stored bytes are consumed, even those the row has no use for, or the next row would
        // start in the wrong place.
        EXPECT_EQ(StreamPosition(), static_cast<std::int32_t>(c.stored.size()));
    }
};

constexpr std::int32_t kRgb = 3;
constexpr std::int32_t kCmyk = 4;
constexpr std::int32_t kGrey = 1;

TEST_F(ReadChannelRowTest, EightBitRows) {
    // Compression 0 is raw, 1 is packed in runs, and 2 is copied, so 0x80 0x55 stays two plain
    // bytes. CMYK samples become 255 - v: 0x0A gives 0xF5.
    const RowCase cases[] = {
        {"raw", 8, kRgb, 0, {0x00, 0xFF, 0x0A}, 3, {0x00, 0xFF, 0x0A}},
        {"raw CMYK is inverted", 8, kCmyk, 0, {0x00, 0xFF, 0x0A}, 3, {0xFF, 0x00, 0xF5}},
        {"packed", 8, kRgb, 1, {0x02, 0x41, 0x42, 0x43, 0xFE, 0x44}, 6, {0x41, 0x42, 0x43, 0x44, 0x44, 0x44}},
        {"packed CMYK is inverted after unpacking", 8, kCmyk, 1, {0xFE, 0x00}, 3, {0xFF, 0xFF, 0xFF}},
        {"compression 2 is taken as stored", 8, kRgb, 2, {0x80, 0x55}, 2, {0x80, 0x55}},
        {"compression 2 shorter than the row", 8, kRgb, 2, {0x07}, 3, {0x07, 0x00, 0x00}},
        {"compression 2 longer than the row: all read, the row's bytes kept", 8, kRgb, 2, {0x07, 0x08, 0x09}, 2,
         {0x07, 0x08}},
        {"packed row ending early", 8, kRgb, 1, {0x00, 0x31}, 4, {0x31, 0x00, 0x00, 0x00}},
    };
    for (const RowCase& c : cases) Check(c);
}

TEST_F(ReadChannelRowTest, RowsBelowEightBits) {
    // Samples are taken from the highest bit down and may straddle bytes: 0xE6 0x00 starts 111 001
    // 100, which at three bits gives 7, 1, 4. Each lands unscaled in a byte of its own; only 1-bit
    // samples are flipped.
    const RowCase cases[] = {
        {"1-bit: a set bit is 0", 1, 0, 0, {0xA5, 0xC0}, 10, {0, 1, 0, 1, 1, 0, 1, 0, 0, 0}},
        {"1-bit packed", 1, 0, 1, {0x01, 0xA5, 0xC0}, 10, {0, 1, 0, 1, 1, 0, 1, 0, 0, 0}},
        {"1-bit, bits past the row ignored", 1, kGrey, 0, {0x0F}, 3, {1, 1, 1}},
        {"2-bit", 2, kGrey, 0, {0xC9, 0xC0}, 5, {3, 0, 2, 1, 3}},
        {"3-bit samples across bytes", 3, kGrey, 0, {0xE6, 0x00}, 3, {7, 1, 4}},
        {"4-bit", 4, kGrey, 0, {0xA5, 0xF0}, 3, {0xA, 0x5, 0xF}},
        {"5-bit", 5, kGrey, 0, {0xF8, 0x40}, 3, {31, 1, 0}},
        {"6-bit packed", 6, kGrey, 1, {0x02, 0x04, 0x20, 0xC3}, 4, {1, 2, 3, 3}},
        {"7-bit", 7, kGrey, 0, {0xAA, 0xA8}, 2, {0x55, 0x2A}},
    };
    for (const RowCase& c : cases) Check(c);
}

// Alpha and mask samples of few bits span the whole byte; colour-table indices stay as they are.
TEST_F(ReadChannelRowTest, AmountsBelowEightBitsSpanTheByte) {
    // A sample v of b bits, b from 2 to 7, becomes v * 255 / (2^b - 1), rounded: at three bits 1
    // gives 36.4, so 36, and 4 gives 145.7, so 146.
    const RowCase cases[] = {
        {"1-bit: a set bit is none, a clear bit all", 1, kGrey, 0, {0xA0}, 3, {0, 255, 0}},
        {"2-bit", 2, kGrey, 0, {0xC9, 0xC0}, 5, {255, 0, 170, 85, 255}},
        {"3-bit, rounded", 3, kGrey, 0, {0xE6, 0x00}, 3, {255, 36, 146}},
        {"4-bit packed", 4, kGrey, 1, {0x00, 0x5F}, 2, {85, 255}},
        {"7-bit", 7, kGrey, 0, {0xAA, 0xA8}, 2, {171, 84}},
        {"8-bit as it is", 8, kGrey, 0, {0x07, 0xF0}, 2, {0x07, 0xF0}},
        {"16-bit as it is", 16, kGrey, 0, {0x12, 0x34}, 1, {0x12, 0x34}},
    };
    for (const RowCase& c : cases) Check(c, true);
}

TEST_F(ReadChannelRowTest, SixteenBitRowsKeepBothBytes) {
    // Runs count bytes, not samples: three pixels need six bytes, here two repeats and four
    // literals. Inverting 0x1234 gives 0xFFFF - 0x1234 = 0xEDCB.
    const RowCase cases[] = {
        {"raw: two bytes per pixel", 16, kRgb, 0, {0x12, 0x34, 0xAB, 0xCD}, 2, {0x12, 0x34, 0xAB, 0xCD}},
        {"raw CMYK inverts the whole sample", 16, kCmyk, 0, {0x12, 0x34, 0xAB, 0xCD}, 2, {0xED, 0xCB, 0x54, 0x32}},
        {"packed unpacks to 2 x width", 16, kRgb, 1, {0xFF, 0x12, 0x03, 0x34, 0x56, 0x78, 0x9A}, 3,
         {0x12, 0x12, 0x34, 0x56, 0x78, 0x9A}},
        {"packed CMYK", 16, kCmyk, 1, {0xFD, 0x00}, 2, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const RowCase& c : cases) Check(c);
}

// A row of light levels is read as 4 bytes per pixel and decoded to one byte each in the same
// buffer, a colour through the sRGB curve, an amount as it is.
TEST_F(ReadChannelRowTest, LightLevelsBecomeBytes) {
    // Big-endian floats. Through the sRGB curve 0.5 is about 0.735, which times 255 rounds to 188;
    // as an amount it is 127.5 and becomes 128. The negative level ends at 0.
    const Bytes raw = {0x3F, 0x80, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00};  // 1, 0.5, -1
    const struct {
        const char* what;
        std::int16_t compression;
        Bytes stored;
        bool amounts;
        Bytes expected;
    } cases[] = {
        {"raw colours", 0, raw, false, {255, 188, 0}},
        {"raw amounts", 0, raw, true, {255, 128, 0}},
        {"packed colours", 1, {0x01, 0x3F, 0x80, 0xFF, 0x00, 0x04, 0x3F, 0x00, 0x00, 0x00, 0xBF, 0x02, 0x80, 0x00, 0x00},
         false, {255, 188, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        document.bitDepth = 32;
        document.colorMode = kRgb;
        document.compression = c.compression;
        StreamOver(c.stored);
        Bytes source(c.stored.size(), 0xEE);
        Bytes row(raw.size() + 1, 0xEE);
        ASSERT_EQ(imbrel::ReadChannelRow(document, source.data(), row.data(), static_cast<std::int32_t>(c.stored.size()),
                                         3, c.amounts),
                  0);
        // Only three bytes are compared, since the other nine of the twelve belonged to the
        // undecoded floats; the thirteenth is the guard.
        EXPECT_EQ(Bytes(row.begin(), row.begin() + 3), c.expected);
        EXPECT_EQ(row.back(), 0xEE) << "wrote past the stored row";
    }
}

// Four bytes are asked for but the stream has two, so either compression fails, and no partial
// pixels may reach the row.
TEST_F(ReadChannelRowTest, FailedReadLeavesTheRow) {
    for (const std::int16_t compression : {std::int16_t{0}, std::int16_t{1}}) {
        SCOPED_TRACE(compression);
        document.bitDepth = 8;
        document.colorMode = kRgb;
        document.compression = compression;
        StreamOver({0x01, 0x02});
        Bytes source(8, 0xEE);
        Bytes row(8, 0xEE);
        EXPECT_EQ(imbrel::ReadChannelRow(document, source.data(), row.data(), 4, 4, false), kZelErr_ReadFailed);
        EXPECT_EQ(row, Repeat(8, 0xEE));
    }
}

TEST_F(ReadChannelRowTest, StoredFormSkipsSpreading) {
    document.bitDepth = 1;
    document.colorMode = 0;
    document.compression = 1;
    // 0xFF repeats 0xA5 twice, giving 16 bits for 12 pixels. ReadStoredRow undoes the runs but
    // leaves the bits in their bytes, neither spread nor flipped.
    StreamOver({0xFF, 0xA5});
    Bytes source(4, 0xEE);
    Bytes row(12, 0xEE);
    ASSERT_EQ(imbrel::ReadStoredRow(document, source.data(), row.data(), 2, 12), 0);
    EXPECT_EQ(Bytes(row.begin(), row.begin() + 2), (Bytes{0xA5, 0xA5}));
}

}  // namespace
}  // namespace pixels_test
