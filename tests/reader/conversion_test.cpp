// Converting a negotiated layout to the kind the sink asks for: the table, the delivered sample size, the flags.
#include <gtest/gtest.h>

#include "pixels/format_flags.h"
#include "tests/reader/negotiation_fixture.h"

namespace reader_test {
namespace {

using Conversion = NegotiationTest;
using namespace imbrel;

// One row of the table: mode, depth, channels and target go in, and the fields after them are what
// the layout and the document must hold afterwards.
struct Converted {
    const char* what;
    std::int32_t mode;
    std::int16_t depth;
    std::int16_t channels;
    // A plain number, so that a kind with no conversion, such as 5, can be asked for too.
    std::int32_t target;
    std::int32_t pixelKind;
    std::int16_t samplesPerPixel;
    std::int16_t bitsPerSample;
    // Samples times bits times 10 columns, rounded up to whole bytes: three 8-bit samples give 30,
    // four 16-bit samples 80, and one 1-bit sample 2.
    std::int32_t rowBytes;  // for 10 columns
    // Compared for equality, so a surplus flag fails the row as a missing one does.
    std::uint32_t flags;
};

// For example, 16-bit CMYK with a fifth channel asked for as RGB becomes three 8-bit samples, 30
// bytes a row, with the flags for the colour conversion and the narrowing both set. 16-bit RGB to
// RGB carries kFormatDropSurplusChannels even with exactly three channels.
const Converted kConversions[] = {
    // The conversions the decoders make.
    {"RGBA to RGB", 3, 8, 4, 0, kPixelKindRGB, 3, 8, 30, kFormatDropSurplusChannels},
    {"indexed to RGB", 2, 8, 1, 0, kPixelKindRGB, 3, 8, 30, kFormatTableToRGB},
    {"indexed with alpha to RGB", 2, 8, 2, 0, kPixelKindRGB, 3, 8, 30, kFormatTableToRGB | kFormatDropSurplusChannels},
    {"grey to RGB", 1, 8, 1, 0, kPixelKindRGB, 3, 8, 30, kFormatTableToRGB},
    {"CMYK to RGB", 4, 8, 4, 0, kPixelKindRGB, 3, 8, 30, kFormatCMYKToRGB},
    {"CMYK 16-bit to RGB", 4, 16, 5, 0, kPixelKindRGB, 3, 8, 30, kFormatCMYKToRGB | kFormatSample16To8},
    {"RGB 16-bit to RGB", 3, 16, 3, 0, kPixelKindRGB, 3, 8, 30, kFormatSample16To8 | kFormatDropSurplusChannels},
    {"bitmap to RGB", 0, 1, 1, 0, kPixelKindRGB, 3, 8, 30, kFormatBitmapToRGB},
    {"indexed with alpha to RGBA", 2, 8, 2, 1, kPixelKindRGBA, 4, 8, 40, kFormatTableToRGBA},
    {"grey 16-bit with alpha to RGBA", 1, 16, 2, 1, kPixelKindRGBA, 4, 8, 40, kFormatTableToRGBA | kFormatSample16To8},
    {"CMYK with alpha to RGBA", 4, 8, 5, 1, kPixelKindRGBA, 4, 8, 40, kFormatCMYKToRGB},
    {"RGB 16-bit to RGBA", 3, 16, 4, 1, kPixelKindRGBA, 4, 8, 40, kFormatSample16To8},
    {"indexed with alpha to indexed", 2, 8, 2, 2, kPixelKindIndexed, 1, 8, 10, kFormatDropSurplusChannels},
    {"bitmap to indexed", 0, 1, 1, 2, kPixelKindIndexed, 1, 8, 10, 0},
    // Kinds kept as negotiated: only the delivered sample size is set.
    {"bitmap kept", 0, 1, 1, 7, kPixelKindBitmap, 1, 1, 2, 0},
    {"RGB 16-bit kept", 3, 16, 3, 6, kPixelKindRGB16, 3, 16, 60, 0},
    {"RGB 16-bit with alpha kept", 3, 16, 4, 6, kPixelKindRGB16, 4, 16, 80, 0},
    {"RGB kept", 3, 8, 3, 0, kPixelKindRGB, 3, 8, 30, 0},
    {"CMYK 16-bit kept", 4, 16, 4, 4, kPixelKindCMYK, 4, 8, 40, kFormatSample16To8},
    {"grey 16-bit kept", 1, 16, 1, 2, kPixelKindIndexed, 1, 8, 10, kFormatSample16To8},
    {"grey 4-bit kept as one index per pixel", 1, 4, 1, 2, kPixelKindIndexed, 1, 8, 10, 0},
    {"grey 1-bit kept as one index per pixel", 1, 1, 1, 2, kPixelKindIndexed, 1, 8, 10, 0},
    // Conversions the decoders cannot make leave the negotiated layout.
    {"RGB to RGBA", 3, 8, 3, 1, kPixelKindRGB, 3, 8, 30, 0},
    {"RGB to CMYK", 3, 8, 3, 4, kPixelKindRGB, 3, 8, 30, 0},
    {"RGB to kind 5", 3, 8, 3, 5, kPixelKindRGB, 3, 8, 30, 0},
    {"RGB 16-bit to indexed", 3, 16, 3, 2, kPixelKindRGB16, 3, 16, 60, 0},
    {"bitmap to RGBA", 0, 1, 1, 1, kPixelKindBitmap, 1, 1, 2, 0},
    {"indexed to bitmap", 2, 8, 1, 7, kPixelKindIndexed, 1, 8, 10, 0},
    {"grey to RGBA", 1, 8, 1, 1, kPixelKindIndexed, 1, 8, 10, 0},
    // Lab converts as RGB of 8 bits does, and its colours become sRGB whatever the sink asks for.
    {"Lab kept", 9, 8, 3, 0, kPixelKindRGB, 3, 8, 30, kFormatLabToRGB},
    {"Lab to RGBA", 9, 8, 3, 1, kPixelKindRGB, 3, 8, 30, kFormatLabToRGB},
    {"Lab with alpha to RGB", 9, 8, 4, 0, kPixelKindRGB, 3, 8, 30, kFormatLabToRGB | kFormatDropSurplusChannels},
    {"Lab 16-bit with alpha kept", 9, 16, 4, 1, kPixelKindRGBA, 4, 8, 40, kFormatLabToRGB | kFormatSample16To8},
    {"Lab 16-bit to RGB 16-bit", 9, 16, 3, 6, kPixelKindRGB, 3, 8, 30, kFormatLabToRGB | kFormatSample16To8},
};

TEST_F(Conversion, EveryPairOfNegotiatedAndTargetKind) {
    for (const Converted& c : kConversions) {
        SCOPED_TRACE(c.what);
        Header(c.mode, c.depth, c.channels, 10, 3);
        // Mode 2 is the indexed one, and its colour table is obtained before the layout is
        // negotiated.
        if (c.mode == 2) {
            ASSERT_EQ(document.ObtainColorTable(), 0);
        }
        ASSERT_EQ(NegotiateComposite(), 0);
        // Rewrites the negotiated layout in place. It returns 0 for pairs it cannot convert as
        // well, so only the fields checked below tell a conversion from a layout left alone.
        ASSERT_EQ(ConvertFormat(document, c.target, layout.pixels), 0);
        EXPECT_EQ(layout.pixels.pixelKind, c.pixelKind);
        EXPECT_EQ(layout.pixels.samplesPerPixel, c.samplesPerPixel);
        EXPECT_EQ(layout.pixels.bitsPerSample, c.bitsPerSample);
        EXPECT_EQ(layout.pixels.rowBytes, c.rowBytes);
        EXPECT_EQ(document.formatFlags, c.flags);
        EXPECT_EQ(layout.pixels.rows, 3);
    }
}

TEST_F(Conversion, FlagsStartFromZeroAtEveryConversion) {
    // Two channels asked for as indexed set the flag that drops the second one. The next
    // conversion has nothing to drop, so a flag left over from this one would show there.
    Header(1, 8, 2);
    ASSERT_EQ(NegotiateComposite(), 0);
    ASSERT_EQ(ConvertFormat(document, kPixelKindIndexed, layout.pixels), 0);
    ASSERT_EQ(document.formatFlags, kFormatDropSurplusChannels);

    Header(1, 8, 1);
    ASSERT_EQ(NegotiateComposite(), 0);
    ASSERT_EQ(ConvertFormat(document, kPixelKindIndexed, layout.pixels), 0);
    EXPECT_EQ(document.formatFlags, 0u);
    EXPECT_EQ(layout.pixels.rowBytes, 10);
}

TEST_F(Conversion, BitmapAsIndexedGetsTheTwoColourTable) {
    Header(0, 1, 1);
    ASSERT_EQ(NegotiateComposite(), 0);
    ASSERT_EQ(ConvertFormat(document, kPixelKindIndexed, layout.pixels), 0);
    EXPECT_EQ(layout.pixels.colorCount, 2);
    // Two colours count, yet the table has its full 256 entries, and those from 1 on are all
    // white, so any index other than 0 gives white.
    EXPECT_EQ(layout.pixels.colorTableSize, 256);
    const ColorEntry& black = layout.pixels.colorEntries[0];
    EXPECT_EQ(black.reserved, 0);
    // The OR is 0 only if all three components are 0; in the same way the AND below is 65535 only
    // if all three are.
    EXPECT_EQ(black.red | black.green | black.blue, 0);
    for (int j = 1; j < 256; ++j) {
        const ColorEntry& white = layout.pixels.colorEntries[j];
        ASSERT_EQ(white.reserved, 0);
        ASSERT_EQ(white.red & white.green & white.blue, 65535) << j;
    }
    ASSERT_NE(document.colorTable, nullptr);
    // The document's own table holds three bytes per entry: the first three are black and the rest
    // white.
    for (int i = 0; i < kColorTableBytes; ++i) ASSERT_EQ(document.colorTable[i], i < 3 ? 0 : 255) << i;
    EXPECT_EQ(host.Counts().liveBlocks, 1);
}

TEST_F(Conversion, TwoColourTableReplacesTheBlockInPlace) {
    Header(0, 1, 1);
    // The document already has a table block here. Two conversions follow, and a conversion that
    // took a new block without giving up the old one would raise the count above 1.
    ASSERT_EQ(document.ObtainColorTable(), 0);
    ASSERT_EQ(NegotiateComposite(), 0);
    ASSERT_EQ(ConvertFormat(document, kPixelKindIndexed, layout.pixels), 0);
    ASSERT_EQ(ConvertFormat(document, kPixelKindIndexed, layout.pixels), 0);
    EXPECT_EQ(host.Counts().liveBlocks, 1);
}

TEST_F(Conversion, TwoColourTableWithoutABlockIsNoMemory) {
    // The two steps fail differently: with AllocateBlock refused there is no block, with LockBlock
    // refused there is one that must be freed again, which the live block count at the end of the
    // loop checks.
    for (hostapp::Call refused : {hostapp::Call::AllocateBlock, hostapp::Call::LockBlock}) {
        Header(0, 1, 1);
        ASSERT_EQ(NegotiateComposite(), 0);
        // A marker that the two-colour table would overwrite with 65535, so finding 7 afterwards
        // proves that the entries were left alone.
        layout.pixels.colorEntries[1] = ColorEntry{0, 7, 7, 7};
        host.Faults().RefuseNthOf(refused, 1);
        EXPECT_EQ(ConvertFormat(document, kPixelKindIndexed, layout.pixels), kZelErr_NoMemory)
            << hostapp::CallName(refused);
        host.Faults().Clear();
        EXPECT_EQ(document.colorTable, nullptr);
        EXPECT_EQ(layout.pixels.colorEntries[1].red, 7) << "no table is written";
        EXPECT_EQ(host.Counts().liveBlocks, 0);
    }
}

TEST_F(Conversion, ConvertedRowsThatDoNotFitAreRefusedAsMemory) {
    // One index per pixel fits; three bytes per pixel do not.
    Header(2, 8, 1, 0x30000000);
    ASSERT_EQ(document.ObtainColorTable(), 0);
    ASSERT_EQ(NegotiateComposite(), 0);
    EXPECT_EQ(ConvertFormat(document, kPixelKindRGB, layout.pixels), kZelErr_NoMemory);

    // 0x18000000 columns of three 2-byte samples come to the same 0x90000000. Negotiation still
    // succeeds, so the refusal has to come from the conversion.
    Header(3, 16, 3, 0x18000000);
    ASSERT_EQ(NegotiateComposite(), 0);
    EXPECT_EQ(ConvertFormat(document, kPixelKindRGB16, layout.pixels), kZelErr_NoMemory);
}

TEST_F(Conversion, BitmapRowsOfTheWidestImage) {
    // The largest signed 32-bit width: adding 7 to it before dividing by 8 would overflow in 32
    // bits. Rounded up properly, 0x7FFFFFFF bits take 0x10000000 bytes.
    Header(0, 1, 1, 0x7FFFFFFF);
    ASSERT_EQ(NegotiateComposite(), 0);
    ASSERT_EQ(ConvertFormat(document, kPixelKindBitmap, layout.pixels), 0);
    EXPECT_EQ(layout.pixels.rowBytes, 0x10000000);
}

}  // namespace
}  // namespace reader_test
