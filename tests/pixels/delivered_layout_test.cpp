// The delivered pixel taken from the converted description: steps, where each channel goes, refusals.
#include "pixels/delivered_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "pixels/format_flags.h"
#include "pixels/format_negotiation.h"
#include "tests/pixels/pixel_fixture.h"

namespace imbrel {

// Checks how a converted pixel description becomes a delivered layout, and what that layout does
// to memory. Converted sets the header fields of the fixture's document directly, then negotiates
// and converts; DescribeDelivery reads the description together with the document, so a case must
// be described before the next one is converted. The layout then tells where a channel goes, and
// ClearRows must fill the pixels before PlaceChannelRow takes ink off them. Two skipped targets
// compare equal whatever their offset and inversion, since neither matters when nothing is
// written.
bool operator==(const SampleTarget& a, const SampleTarget& b) {
    if (a.placement == Placement::Skip && b.placement == Placement::Skip) return true;
    return a.placement == b.placement && a.inverted == b.inverted && a.offset == b.offset;
}

// Lives in imbrel, the namespace of SampleTarget, because GoogleTest finds the printer by
// argument-dependent lookup; without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const SampleTarget& t) {
    return out << "{placement " << static_cast<int>(t.placement) << ", offset " << t.offset
               << (t.inverted ? ", inverted}" : "}");
}

}  // namespace imbrel

namespace pixels_test {
namespace {

using imbrel::Placement;
using imbrel::SampleTarget;

constexpr SampleTarget Skip{Placement::Skip, false, 0};
constexpr SampleTarget Store(std::int32_t offset) { return {Placement::Store, false, offset}; }
constexpr SampleTarget Inverted(std::int32_t offset) { return {Placement::Store, true, offset}; }
constexpr SampleTarget Table{Placement::ExpandTable, false, 0};
constexpr SampleTarget Black{Placement::SubtractBlack, false, 0};
constexpr SampleTarget Ink(std::int32_t offset) { return {Placement::SubtractInk, false, offset}; }
// These offsets count within the six bytes of a staged Lab pixel, two for each value, and not
// within the delivered pixel; the alpha beside them still goes to byte 3 of the 4-byte RGBA pixel.
constexpr SampleTarget Staged(std::int32_t offset) { return {Placement::StageLab, false, offset}; }

class DeliveredLayoutTest : public PixelTest {
protected:
    // The composite of a document of this kind, negotiated and converted to `target`, 2 x 1 pixels.
    PixelDescription Converted(std::int32_t mode, std::int16_t depth, std::int16_t channels,
                                       std::int32_t target) {
        // These fields are overwritten on each call, so one test can go through many kinds, and a
        // mode or depth that a case edited does not reach the next.
        document.colorMode = mode;
        document.bitDepth = depth;
        document.channelCount = channels;
        document.columnCount = 2;
        document.rowCount = 1;
        // Mode 2 is indexed and needs a colour table. The document outlives the call, so the table
        // is obtained once and a later indexed case reuses it.
        if (mode == 2 && document.colorTable == nullptr) {
            EXPECT_EQ(document.ObtainColorTable(), 0);
        }
        imbrel::PixelLayout layout{};
        // Negotiation fills the layout first, and the conversion then changes its pixels for the
        // target. The formatFlags live in the document and not in the returned description, so the
        // two must be passed on together.
        EXPECT_EQ(imbrel::NegotiateFormat(document, layout, channels, 2, 1), 0);
        EXPECT_EQ(imbrel::ConvertFormat(document, target, layout.pixels), 0);
        return layout.pixels;
    }
};

// The step is the distance in bytes from one delivered pixel to the next, 0 where pixels are
// packed bits. The sampleBytes are those of a delivered sample, not a stored one: 16-bit grey
// delivered as indexed has 1.
struct StepCase {
    const char* what;
    std::int32_t mode;
    std::int16_t depth;
    std::int16_t channels;
    std::int32_t target;
    std::int32_t step;
    std::int32_t sampleBytes;
    std::vector<SampleTarget> channelTargets;  // composite channels 0, 1, ...
    SampleTarget alpha;                        // a layer's transparency, replacing
};

TEST_F(DeliveredLayoutTest, StepAndPlacesComeFromTheConvertedDescription) {
    // For 16-bit RGB with alpha kept, four samples of 2 bytes make a step of 8 and byte offsets 0,
    // 2, 4 and 6. With 3 channels delivered as RGBA no colour channel reaches byte 3, yet the
    // alpha target is Store(3), so a layer's transparency has a place to go.
    const StepCase cases[] = {
        {"grey as indexed", 1, 8, 1, 2, 1, 1, {Store(0)}, Skip},
        {"grey as RGB", 1, 8, 1, 0, 3, 1, {Table}, Skip},
        {"grey of 4 bits as RGB", 1, 4, 1, 0, 3, 1, {Table}, Skip},
        {"grey and alpha as indexed drops the alpha", 1, 8, 2, 2, 1, 1, {Store(0), Skip}, Skip},
        {"grey and alpha kept", 1, 8, 2, 3, 2, 1, {Store(0), Store(1)}, Store(1)},
        {"grey and alpha as RGBA", 1, 8, 2, 1, 4, 1, {Table, Store(3)}, Store(3)},
        {"grey and alpha as RGB", 1, 8, 2, 0, 3, 1, {Table, Skip}, Skip},
        {"grey of 16 bits as indexed", 1, 16, 1, 2, 1, 1, {Store(0)}, Skip},
        {"duotone as indexed", 8, 8, 1, 2, 1, 1, {Store(0)}, Skip},
        {"indexed as RGB", 2, 8, 1, 0, 3, 1, {Table}, Skip},
        {"RGB", 3, 8, 3, 0, 3, 1, {Store(0), Store(1), Store(2)}, Skip},
        {"RGBA", 3, 8, 4, 1, 4, 1, {Store(0), Store(1), Store(2), Store(3)}, Store(3)},
        {"RGBA as RGB", 3, 8, 4, 0, 3, 1, {Store(0), Store(1), Store(2), Skip}, Skip},
        {"RGB16 kept", 3, 16, 3, 6, 6, 2, {Store(0), Store(2), Store(4)}, Skip},
        {"RGB16 with alpha kept", 3, 16, 4, 6, 8, 2, {Store(0), Store(2), Store(4), Store(6)}, Store(6)},
        {"RGB16 of 3 channels as RGBA", 3, 16, 3, 1, 4, 1, {Store(0), Store(1), Store(2)}, Store(3)},
        {"RGB16 of 5 channels as RGBA", 3, 16, 5, 1, 4, 1, {Store(0), Store(1), Store(2), Store(3), Skip}, Store(3)},
        {"RGB16 with alpha as RGB", 3, 16, 4, 0, 3, 1, {Store(0), Store(1), Store(2), Skip}, Skip},
        {"CMYK kept", 4, 8, 4, 4, 4, 1, {Store(0), Store(1), Store(2), Store(3)}, Skip},
        {"CMYK of 5 channels kept", 4, 8, 5, 4, 5, 1, {Store(0), Store(1), Store(2), Store(3), Store(4)}, Store(4)},
        {"CMYK of 16 bits kept", 4, 16, 4, 4, 4, 1, {Store(0), Store(1), Store(2), Store(3)}, Skip},
        {"CMYK as RGB", 4, 8, 4, 0, 3, 1, {Ink(0), Ink(1), Ink(2), Black}, Skip},
        {"CMYK of 5 channels as RGB", 4, 8, 5, 0, 3, 1, {Ink(0), Ink(1), Ink(2), Black, Skip}, Skip},
        {"CMYK as RGBA", 4, 8, 4, 1, 4, 1, {Ink(0), Ink(1), Ink(2), Black}, Inverted(3)},
        {"CMYK of 5 channels as RGBA", 4, 8, 5, 1, 4, 1, {Ink(0), Ink(1), Ink(2), Black, Inverted(3)},
         Inverted(3)},
        {"bitmap as indexed", 0, 1, 1, 2, 1, 1, {Store(0)}, Skip},
        {"bitmap as RGB", 0, 1, 1, 0, 3, 1, {{Placement::ExpandBitmap, false, 0}}, Skip},
        {"bitmap kept", 0, 1, 1, 7, 0, 0, {{Placement::CopyBits, false, 0}}, Skip},
        {"Lab: the values wait in the pixel", 9, 8, 3, 0, 3, 1, {Store(0), Store(1), Store(2)}, Skip},
        {"Lab with alpha", 9, 8, 4, 1, 4, 1, {Store(0), Store(1), Store(2), Store(3)}, Store(3)},
        {"Lab of 16 bits: the colours staged whole", 9, 16, 4, 1, 4, 1, {Staged(0), Staged(2), Staged(4), Store(3)},
         Store(3)},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PixelDescription converted = Converted(c.mode, c.depth, c.channels, c.target);
        imbrel::DeliveredLayout layout{};
        ASSERT_EQ(imbrel::DescribeDelivery(document, converted, &layout), 0);
        EXPECT_EQ(layout.step, c.step);
        EXPECT_EQ(layout.sampleBytes, c.sampleBytes);
        // Rows carry no padding: 2 RGBA pixels of step 4 take 8 bytes. A packed bitmap is left
        // out, as its step of 0 would give 0 bytes for a row that has one.
        if (c.step > 0) {
            EXPECT_EQ(layout.step * layout.columns, converted.rowBytes);
        }
        for (std::int32_t channel = 0; channel < c.channels; ++channel) {
            EXPECT_EQ(imbrel::ColorChannelTarget(layout, channel), c.channelTargets.at(channel)) << "channel " << channel;
        }
        EXPECT_EQ(imbrel::ColorChannelTarget(layout, -1), Skip) << "a negative id is no colour channel";
        EXPECT_EQ(imbrel::AlphaChannelTarget(layout, false, false), c.alpha) << "transparency";
    }
}

TEST_F(DeliveredLayoutTest, AlphaIsReplacedOrScaledAndInvertedAsAsked) {
    imbrel::DeliveredLayout rgba{};
    ASSERT_EQ(imbrel::DescribeDelivery(document, Converted(3, 8, 4, 1), &rgba), 0);
    // The first flag multiplies the sample into the alpha already there instead of replacing it,
    // and the second inverts the sample. Either can be asked for without the other, and the offset
    // stays 3.
    EXPECT_EQ(imbrel::AlphaChannelTarget(rgba, true, false), (SampleTarget{Placement::Multiply, false, 3}));
    EXPECT_EQ(imbrel::AlphaChannelTarget(rgba, false, true), (SampleTarget{Placement::Store, true, 3}));
    EXPECT_EQ(imbrel::AlphaChannelTarget(rgba, true, true), (SampleTarget{Placement::Multiply, true, 3}));
    // CMYK samples arrive inverted; turned into RGB, an inverted mask is the stored value again.
    imbrel::DeliveredLayout cmyk{};
    ASSERT_EQ(imbrel::DescribeDelivery(document, Converted(4, 8, 5, 1), &cmyk), 0);
    EXPECT_EQ(imbrel::AlphaChannelTarget(cmyk, true, true), (SampleTarget{Placement::Multiply, false, 3}));
}

// Each colour byte is 255 less its ink and less the black, held at 0. With black 100 the first
// pixel gets 255 - 10 - 100 = 145, then 255 - 20 - 100 = 135, then 0, since 255 - 250 - 100 is
// below zero. Clamping after each subtraction gives the same as clamping once at the end, which is
// why the channels may arrive in any order.
TEST_F(DeliveredLayoutTest, CmykToRgbTakesEveryInkOffWhiteInAnyOrder) {
    const PixelDescription converted = Converted(4, 8, 4, 0);
    imbrel::DeliveredLayout layout{};
    ASSERT_EQ(imbrel::DescribeDelivery(document, converted, &layout), 0);
    // Decoded ink amounts of cyan, magenta, yellow and black.
    const std::uint8_t colours[3][2] = {{10, 0}, {20, 255}, {250, 128}};
    const struct {
        std::uint8_t black;
        bool blackFirst;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {0, false, {245, 235, 5, 255, 0, 127}},
        {100, false, {145, 135, 0, 155, 0, 27}},
        {100, true, {145, 135, 0, 155, 0, 27}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> block(6, 0xEE);
        // The inks are taken off what the block holds, so it must be white first. The 0xEE filling
        // would spoil the result if the clearing missed a byte.
        imbrel::ClearRows(layout, block.data(), 0, layout.rows);
        const imbrel::PixelFrame frame{block.data(), 1, 2, 6, 3, 1, 1, nullptr};
        const std::uint8_t black[2] = {c.black, c.black};
        auto placeBlack = [&] {
            imbrel::PlaceChannelRow(frame, imbrel::ColorChannelTarget(layout, 3), 0, black, 2, 0);
        };
        if (c.blackFirst) placeBlack();
        for (std::int32_t channel = 0; channel < 3; ++channel) {
            imbrel::PlaceChannelRow(frame, imbrel::ColorChannelTarget(layout, channel), 0, colours[channel], 2, 0);
        }
        if (!c.blackFirst) placeBlack();
        EXPECT_EQ(block, c.expected) << "black " << int{c.black} << (c.blackFirst ? ", placed first" : "");
    }
}

// The cases in the table begin from a valid 8-bit RGB description of 2 pixels in 6 bytes and then
// spoil it. Unfit or contradictory values give InvalidArgument, while a bit depth of 12 or 0 gives
// NotThisFormat.
TEST_F(DeliveredLayoutTest, RefusesDescriptionsItCannotFill) {
    const struct {
        const char* what;
        void (*edit)(imbrel::DocumentState&, PixelDescription&);
        ZelResult expected;
    } cases[] = {
        {"rowBytes other than the pixels'", [](auto&, auto& p) { p.rowBytes += 1; }, kZelErr_InvalidArgument},
        {"kind 5", [](auto&, auto& p) { p.pixelKind = 5; }, kZelErr_InvalidArgument},
        {"16-bit samples of an 8-bit kind", [](auto&, auto& p) { p.bitsPerSample = 16; }, kZelErr_InvalidArgument},
        {"RGB16 of an 8-bit document",
         [](auto&, auto& p) {
             // The row grows from 6 to 12 bytes to match the 2-byte samples, so its size agrees
             // and only the document's depth of 8 is at odds with the kind.
             p.pixelKind = kPixelKindRGB16;
             p.bitsPerSample = 16;
             p.rowBytes *= 2;
         },
         kZelErr_InvalidArgument},
        {"no samples", [](auto&, auto& p) { p.samplesPerPixel = 0, p.rowBytes = 0; }, kZelErr_InvalidArgument},
        {"negative rows", [](auto&, auto& p) { p.rows = -1; }, kZelErr_InvalidArgument},
        {"two conversions at once",
         [](auto& d, auto&) { d.formatFlags = imbrel::kFormatTableToRGB | imbrel::kFormatCMYKToRGB; },
         kZelErr_InvalidArgument},
        {"a table conversion without a table", [](auto& d, auto&) { d.formatFlags = imbrel::kFormatTableToRGB; },
         kZelErr_InvalidArgument},
        {"a bitmap conversion of 8-bit samples", [](auto& d, auto&) { d.formatFlags = imbrel::kFormatBitmapToRGB; },
         kZelErr_InvalidArgument},
        {"a conversion into CMYK",
         [](auto& d, auto& p) {
             d.formatFlags = imbrel::kFormatCMYKToRGB;
             p.pixelKind = kPixelKindCMYK;
         },
         kZelErr_InvalidArgument},
        {"the Lab conversion of an RGB document", [](auto& d, auto&) { d.formatFlags = imbrel::kFormatLabToRGB; },
         kZelErr_InvalidArgument},
        {"Lab colours without their conversion", [](auto& d, auto&) { d.colorMode = 9; }, kZelErr_InvalidArgument},
        {"Lab of 32 bits",
         [](auto& d, auto&) {
             d.colorMode = 9;
             d.bitDepth = 32;
             d.formatFlags = imbrel::kFormatLabToRGB;
         },
         kZelErr_InvalidArgument},
        {"a depth of 12 bits", [](auto& d, auto&) { d.bitDepth = 12; }, kZelErr_NotThisFormat},
        {"a depth of 0", [](auto& d, auto&) { d.bitDepth = 0; }, kZelErr_NotThisFormat},
    };
    for (const auto& c : cases) {
        // Converts afresh in each turn, as the edit before may have changed the mode or depth of
        // the shared document.
        PixelDescription converted = Converted(3, 8, 3, 0);
        c.edit(document, converted);
        imbrel::DeliveredLayout layout{};
        EXPECT_EQ(imbrel::DescribeDelivery(document, converted, &layout), c.expected) << c.what;
    }
    PixelDescription bitmap = Converted(0, 1, 1, 7);
    bitmap.bitsPerSample = 8;
    imbrel::DeliveredLayout layout{};
    EXPECT_EQ(imbrel::DescribeDelivery(document, bitmap, &layout), kZelErr_InvalidArgument) << "bits of a bitmap";
}

TEST_F(DeliveredLayoutTest, ClearedImageHasOpaqueAlphaAndNoColour) {
    const struct {
        const char* what;
        std::int32_t mode;
        std::int16_t depth;
        std::int16_t channels;
        std::int32_t target;
        // Its length also sets the size of the block: 16 bytes for two RGB16 pixels with alpha,
        // where the last two bytes of each pixel hold the full 65535.
        std::vector<std::uint8_t> expected;  // 2 x 1 pixels
    } cases[] = {
        {"RGBA", 3, 8, 4, 1, {0, 0, 0, 255, 0, 0, 0, 255}},
        {"RGB16 with alpha", 3, 16, 4, 6, {0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255}},
        {"RGB", 3, 8, 3, 0, std::vector<std::uint8_t>(6, 0)},
        {"CMYK as RGBA: white, opaque", 4, 8, 5, 1, std::vector<std::uint8_t>(8, 255)},
        {"bitmap bits", 0, 1, 1, 7, {0}},
    };
    for (const auto& c : cases) {
        imbrel::DeliveredLayout layout{};
        ASSERT_EQ(imbrel::DescribeDelivery(document, Converted(c.mode, c.depth, c.channels, c.target), &layout), 0);
        std::vector<std::uint8_t> block(c.expected.size(), 0xA5);
        imbrel::ClearRows(layout, block.data(), 0, layout.rows);
        EXPECT_EQ(block, c.expected) << c.what;
    }
}

// Rows of many pixels are cleared many pixels at a time; the rows before `first` stay as they were.
TEST_F(DeliveredLayoutTest, ClearedRowsOfManyPixels) {
    imbrel::DeliveredLayout layout{};
    ASSERT_EQ(imbrel::DescribeDelivery(document, Converted(3, 8, 4, 1), &layout), 0);
    // The converted layout is 2 x 1, so it is enlarged by hand and rowBytes must follow: 4 * 37 =
    // 148. The odd width leaves a remainder when pixels are cleared in even groups.
    layout.rows = 3;
    layout.columns = 37;
    layout.rowBytes = layout.step * layout.columns;
    const auto rowBytes = static_cast<std::size_t>(layout.rowBytes);
    std::vector<std::uint8_t> block(3 * rowBytes, 0xA5);
    // The pointer is to the start of the block and not to the first cleared row, and the last
    // argument is an end row, not a count: 1 and 3 clear rows 1 and 2.
    imbrel::ClearRows(layout, block.data(), 1, 3);
    std::vector<std::uint8_t> expected(rowBytes, 0xA5);
    for (std::int32_t row = 1; row < 3; ++row) {
        for (std::int32_t x = 0; x < layout.columns; ++x) expected.insert(expected.end(), {0, 0, 0, 255});
    }
    EXPECT_EQ(block, expected);
}

}  // namespace
}  // namespace pixels_test
