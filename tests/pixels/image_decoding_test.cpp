// The whole image into one block: composite tables, layer channels in their order, failures and limits.
#include "pixels/image_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "document/header.h"
#include "document/image_resources.h"
#include "document/layer_records.h"
#include "pixels/format_negotiation.h"
#include "pixels/placement.h"
#include "tests/pixels/decode_fixture.h"
#include "tests/support/document_writer.h"

namespace pixels_test {
namespace {

using docwriter::Bytes;
using docwriter::Plane;

// Samples 0, 1, 2, ... offset by `base`, for a plane of `count` samples.
Plane Counting(std::size_t count, std::uint8_t base, std::uint8_t stride = 1) {
    // The index is narrowed after the multiplication, so long planes wrap modulo 256. Counting(8,
    // 200, 7) runs 200, 207, up to 249 and stays clear of the wrap.
    Bytes samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::uint8_t>(base + stride * i);
    return Plane(samples);
}

// Interleaves planes of 8-bit samples, one byte per plane per pixel.
Bytes Interleave(const std::vector<Plane>& planes) {
    Bytes out;
    // The first plane's length governs the loop, so `planes` must not be empty and no plane may be
    // shorter than the first.
    for (std::size_t i = 0; i < planes.front().size(); ++i) {
        for (const Plane& plane : planes) out.push_back(static_cast<std::uint8_t>(plane[i]));
    }
    return out;
}

TEST_F(ImageDecodingTest, CompositeChannelsTakeTheirOwnRowsAndCounts) {
    // Rows of equal samples pack shorter than counting rows, so each channel's counts differ.
    const std::vector<Plane> planes = {Counting(8, 10), Plane(Bytes(8, 0x42)), Counting(8, 200, 7)};
    // The expected pixels are the same for every compression value, so a difference between passes
    // can only come from how the rows are unpacked.
    for (std::uint16_t compression : {docwriter::Raw, docwriter::Packed, std::uint16_t{2}}) {
        SCOPED_TRACE(compression);
        docwriter::Document doc = docwriter::Rgb8(2, 4);
        doc.composite.planes = planes;
        doc.composite.compression = compression;
        Bytes pixels;
        ASSERT_EQ(Decode(doc.bytes(), kComposite, kPixelKindRGB, &pixels), 0);
        EXPECT_EQ(pixels, Interleave(planes));
        // The fixture's one document serves every pass. Releasing it and binding the host services
        // again makes the next Decode start from an empty document instead of the last pass's
        // tables and blocks.
        document.ReleaseDocument();
        document.BindServices(host.MemoryBlocks(), host.Allocator(), host.Services());
    }
}

TEST_F(ImageDecodingTest, CompositeStopsAtTheFirstUnreadableRow) {
    docwriter::Document doc = docwriter::Rgb8(2, 2);
    doc.composite.planes = {Counting(4, 1), Counting(4, 11), Counting(4, 21)};
    const docwriter::Written written = doc.write();
    // Channel 1's second row is cut short: the stream ends inside it.
    const Bytes cut = docwriter::Truncate(written.bytes, written.layout.compositePlanes[1].row[1] + 1);
    Bytes pixels;
    EXPECT_EQ(Decode(cut, kComposite, kPixelKindRGB, &pixels), kZelErr_ReadFailed);
    // Channel 0 and the first row of channel 1 were placed; the block is handed back for the caller to free.
    EXPECT_EQ(pixels, (Bytes{1, 11, 0, 2, 12, 0, 3, 0, 0, 4, 0, 0}));
}

// An RGB document of 2 x 2 pixels whose composite is empty and whose one layer is built by `build`.
docwriter::Document RgbLayer(docwriter::Rect bounds) {
    docwriter::Document doc = docwriter::Rgb8(2, 2);
    // The composite has samples of its own (red 1 to 4, against 10 to 13 in kRed), so a decode
    // that took the composite in place of the layer would not match.
    doc.composite.planes = {Counting(4, 1), Counting(4, 11), Counting(4, 21)};
    doc.addLayer(bounds);
    return doc;
}

// The colour planes run 10 to 13, 20 to 23 and 30 to 33. No value occurs twice, so a sample in the
// wrong channel or at the wrong pixel changes the result.
const Plane kRed = Counting(4, 10);
const Plane kGreen = Counting(4, 20);
const Plane kBlue = Counting(4, 30);
// The two ends, 255 and 0, show a mask's own value and a product that must stay zero; 200 and 100
// show how products are rounded.
const Plane kAlpha = Plane(Bytes{255, 200, 100, 0});

// Each case stores the channels in the order of its calls, and the pixel must still come out as
// red, green, blue, alpha. Compression is mixed among the channels, so a channel whose end is
// misjudged would spoil the ones stored after it.
TEST_F(ImageDecodingTest, LayerChannelsGoWhereTheirIdsSay) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*build)(docwriter::Layer&);
        std::size_t samples;  // of the negotiated pixel: red, green, blue, [a sample with no channel], alpha
        Bytes alpha;          // expected alpha bytes; the colour is red, green, blue in every case
    } cases[] = {
        {"transparency first",
         [](docwriter::Layer& l) {
             l.channel(-1, kAlpha, docwriter::Packed).channel(0, kRed).channel(1, kGreen).channel(2, kBlue);
         },
         4, {255, 200, 100, 0}},
        {"transparency last",
         [](docwriter::Layer& l) {
             l.channel(0, kRed, docwriter::Packed).channel(1, kGreen).channel(2, kBlue).channel(-1, kAlpha);
         },
         4, {255, 200, 100, 0}},
        {"no transparency: no alpha sample",
         [](docwriter::Layer& l) { l.channel(0, kRed).channel(1, kGreen).channel(2, kBlue); }, 3, {}},
        {"an id -3 channel is placed nowhere and takes no sample",
         [](docwriter::Layer& l) {
             // If the 0x99 samples were placed anywhere, or given a sample of their own, the pixel
             // would change in value or in length.
             l.channel(-1, kAlpha).channel(-3, Plane(Bytes(4, 0x99)), docwriter::Packed);
             l.channel(0, kRed).channel(1, kGreen).channel(2, kBlue);
         },
         4, {255, 200, 100, 0}},
        {"a second mask after the user mask is passed over",
         [](docwriter::Layer& l) {
             l.channel(-1, kAlpha).channel(0, kRed).channel(1, kGreen).channel(2, kBlue);
             // The alpha expected here is that of the case with this mask alone, so the channel
             // added next must contribute nothing.
             l.userMask({0, 1, 2, 2}, Plane(Bytes{128, 51}), docwriter::Zip).defaultColor(200);
             // All zeros: if this second mask were applied as well, every alpha would become 0.
             l.channel(-3, Plane(Bytes(4, 0)), docwriter::ZipPredicted);
         },
         4, {200, 100, 78, 0}},
        {"a disabled mask is passed over",
         [](docwriter::Layer& l) {
             l.channel(-1, kAlpha).channel(0, kRed).channel(1, kGreen);
             // The zeros would clear every alpha if the mask were applied. It is stored before
             // blue, so its bytes must still be stepped over for blue to be found.
             l.userMask({0, 0, 2, 2}, Plane(Bytes(4, 0)), docwriter::Packed).disabled();
             l.channel(2, kBlue);
         },
         4, {255, 200, 100, 0}},
        {"a mask scales the transparency",
         [](docwriter::Layer& l) {
             l.channel(-1, kAlpha).channel(0, kRed).channel(1, kGreen).channel(2, kBlue);
             // The mask covers only the right column, and the left one takes the default 200.
             // Alpha is transparency times mask over 255: 255 * 200 gives 200, 200 * 128 gives
             // 100, 100 * 200 gives 78, and 0 * 51 gives 0.
             l.userMask({0, 1, 2, 2}, Plane(Bytes{128, 51}), docwriter::Packed).defaultColor(200);
         },
         4, {200, 100, 78, 0}},
        {"a mask stored first is scaled by the transparency; colour still replaces",
         [](docwriter::Layer& l) {
             // The mask reaches the alpha sample before the transparency does, so the transparency
             // has to multiply what is there. Overwriting it would give 255, 200, 100, 0; the
             // product gives 128, 100, 100, 0.
             l.userMask({0, 0, 2, 2}, Plane(Bytes{128, 128, 255, 51}));
             l.channel(0, kRed).channel(-1, kAlpha).channel(1, kGreen).channel(2, kBlue);
         },
         4, {128, 100, 100, 0}},
        {"an inverted mask at an offset",
         [](docwriter::Layer& l) {
             l.channel(-1, kAlpha).channel(0, kRed).channel(1, kGreen).channel(2, kBlue);
             // The mask covers only the lower left pixel. Inversion applies to the default too:
             // 0x10 becomes 239 and 0x30 becomes 207, so the alphas are 255 * 239 / 255 = 239, 200
             // * 239 / 255 = 187, 100 * 207 / 255 = 81, and 0.
             l.userMask({1, 0, 2, 1}, Plane(Bytes{0x30}), docwriter::Packed).inverted().defaultColor(0x10);
         },
         4, {239, 187, 81, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        docwriter::Document doc = RgbLayer({0, 0, 2, 2});
        c.build(doc.layerAt(0));
        Bytes pixels;
        // RGBA is requested in every case, yet a layer without transparency must come out with
        // three samples a pixel.
        ASSERT_EQ(Decode(doc.bytes(), 0, kPixelKindRGBA, &pixels), 0);
        Bytes expected;
        for (std::size_t i = 0; i < 4; ++i) {
            expected.insert(expected.end(), {static_cast<std::uint8_t>(kRed[i]), static_cast<std::uint8_t>(kGreen[i]),
                                             static_cast<std::uint8_t>(kBlue[i])});
            if (c.samples == 5) expected.push_back(0);
            // The alpha list is indexed only when the pixel has an alpha sample; it is empty in
            // the case without transparency.
            if (c.samples >= 4) expected.push_back(c.alpha[i]);
        }
        EXPECT_EQ(pixels, expected);
        document.ReleaseDocument();
        document.BindServices(host.MemoryBlocks(), host.Allocator(), host.Services());
    }
}

TEST_F(ImageDecodingTest, SixteenBitLayerWithMaskKeepsItsSamplesOrTheirHighBytes) {
    docwriter::Document doc = docwriter::Rgb16(2, 1);
    doc.composite.planes = {Plane({1, 2}), Plane({3, 4}), Plane({5, 6})};
    docwriter::Layer& layer = doc.addLayer({0, 0, 1, 2});
    layer.channel(-1, Plane({0xFFFF, 0x8000}), docwriter::Packed).channel(0, Plane({0x1234, 0x5678}));
    layer.channel(1, Plane({0x0102, 0x0304})).channel(2, Plane({0xA0B0, 0xC0D0}), docwriter::Packed);
    // The mask covers the first pixel only. The 8-bit default 0x80 is widened to 0x8080 for the
    // second, where 0x8000 * 0x8080 / 0xFFFF gives 0x4040.
    layer.userMask({0, 0, 1, 1}, Plane({0x8000})).defaultColor(0x80);
    const Bytes bytes = doc.bytes();
    Bytes pixels;
    ASSERT_EQ(Decode(bytes, 0, kPixelKindRGB16, &pixels), 0);
    // Little-endian samples; the alpha is the transparency scaled by the mask, and by 0x8080 outside it.
    EXPECT_EQ(pixels, (Bytes{0x34, 0x12, 0x02, 0x01, 0xB0, 0xA0, 0x00, 0x80,
                             0x78, 0x56, 0x04, 0x03, 0xD0, 0xC0, 0x40, 0x40}));
    document.ReleaseDocument();
    document.BindServices(host.MemoryBlocks(), host.Allocator(), host.Services());
    ASSERT_EQ(Decode(bytes, 0, kPixelKindRGBA, &pixels), 0);
    // Each byte is the high byte of its 16-bit sample: 0xA0B0 becomes 0xA0, with nothing carried
    // up from the low byte. The masked alphas 0x8000 and 0x4040 become 0x80 and 0x40.
    EXPECT_EQ(pixels, (Bytes{0x12, 0x01, 0xA0, 0x80, 0x56, 0x03, 0xC0, 0x40}));
}

TEST_F(ImageDecodingTest, CompositeAfterAMaskedLayerIsPlacedUnchanged) {
    docwriter::Document doc = RgbLayer({0, 0, 2, 2});
    doc.layerAt(0).channel(-1, kAlpha).channel(0, kRed).channel(1, kGreen).channel(2, kBlue);
    doc.layerAt(0).userMask({0, 0, 2, 2}, Plane(Bytes(4, 0x30))).inverted();
    const Bytes bytes = doc.bytes();
    // The document is deliberately not released between the two decodes, so a mask or inversion
    // carried over from the layer would show up in the composite.
    ASSERT_EQ(Decode(bytes, 0, kPixelKindRGBA), 0);
    Bytes pixels;
    ASSERT_EQ(Decode(bytes, kComposite, kPixelKindRGB, &pixels), 0);
    EXPECT_EQ(pixels, Interleave(doc.composite.planes));
}

TEST_F(ImageDecodingTest, AFailedLayerChannelIsReportedEvenWhenLaterOnesDecode) {
    docwriter::Document doc = RgbLayer({0, 0, 2, 2});
    docwriter::Layer& layer = doc.layerAt(0);
    layer.channel(-1, kAlpha).channel(0, kRed, docwriter::Packed).channel(1, kGreen).channel(2, kBlue);
    // channelAt counts in stored order, not by id: the transparency is at 0 and red, whose id is
    // 0, is at 1. Only the result code is checked, since the point is that the raw channels after
    // it must not replace the error with success.
    layer.channelAt(1).counts[1] = 0xFFFF;  // the red channel's second row reaches past the document's end
    Bytes pixels;
    EXPECT_EQ(Decode(doc.bytes(), 0, kPixelKindRGBA, &pixels), kZelErr_ReadFailed);
}

TEST_F(ImageDecodingTest, LayerOfNoRowsNeedsNoBlock) {
    // Top and bottom are both 1, so the layer is two columns wide but has no rows.
    docwriter::Document doc = RgbLayer({1, 0, 1, 2});
    doc.layerAt(0).channel(-1, Plane(Bytes{})).channel(0, Plane(Bytes{})).channel(1, Plane(Bytes{}));
    doc.layerAt(0).channel(2, Plane(Bytes{}));
    const std::int64_t requested = host.Counts().blocksRequested;
    // Starts with a byte in it, so that finding it empty shows Decode cleared it.
    Bytes pixels{1};
    EXPECT_EQ(Decode(doc.bytes(), 0, kPixelKindRGBA, &pixels), 0);
    EXPECT_TRUE(pixels.empty());
    EXPECT_EQ(host.Counts().blocksRequested, requested);
}

// Each source is decoded twice, into blocks the host filled with 0x00 and then with 0xFF. A byte
// the decoder left unwritten would differ between the two, whereas a single fill could match the
// expected value by chance.
TEST_F(ImageDecodingTest, NoByteComesFromTheBlockAsTheHostGaveIt) {
    // Bytes no channel writes: the alpha of CMYK turned into RGBA, and a layer with only a transparency.
    docwriter::Document cmyk = docwriter::Cmyk8(2, 1);
    cmyk.composite.planes = {Counting(2, 1), Counting(2, 2), Counting(2, 3), Counting(2, 4)};
    docwriter::Document rgb = RgbLayer({0, 0, 2, 2});
    rgb.layerAt(0).channel(-1, kAlpha);
    const struct {
        const char* what;
        Bytes bytes;
        std::int32_t layer;
        std::int32_t target;
    } cases[] = {
        {"CMYK as RGBA", cmyk.bytes(), kComposite, kPixelKindRGBA},
        {"a layer of transparency only", rgb.bytes(), 0, kPixelKindRGBA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes first;
        Bytes second;
        host.SetBlockFill(0x00);
        ASSERT_EQ(Decode(c.bytes, c.layer, c.target, &first), 0);
        host.SetBlockFill(0xFF);
        ASSERT_EQ(Decode(c.bytes, c.layer, c.target, &second), 0);
        EXPECT_EQ(first, second);
    }
}

// The reading steps are called one by one instead of through Decode, so that a refusal can be set
// up between the format conversion and the decoding.
TEST_F(ImageDecodingTest, RefusedImageBlockKeepsTheColourTable) {
    docwriter::Document doc = docwriter::Indexed(2, 2);
    Bytes ramp(256);
    // A falling ramp makes an index differ from its colour: index 0 gives 255 and index 3 gives
    // 252, so indices passed through unconverted would be noticed.
    for (int i = 0; i < 256; ++i) ramp[i] = static_cast<std::uint8_t>(255 - i);
    doc.colorTable(ramp, ramp, ramp);
    doc.composite.planes = {Counting(4, 0)};
    StreamOver(doc.bytes());
    ASSERT_EQ(imbrel::ReadHeader(document), 0);
    ASSERT_EQ(imbrel::ReadColorModeData(document), 0);
    ASSERT_EQ(imbrel::ReadImageResources(document), 0);
    ASSERT_EQ(imbrel::ReadLayerSection(document), 0);
    ASSERT_EQ(imbrel::SelectLayerFormat(document, nullptr, layout), 0);
    ASSERT_EQ(imbrel::ConvertFormat(document, kPixelKindRGB, layout.pixels), 0);
    const ZelBlock table = document.colorTableBlock;
    ASSERT_NE(table, 0u);
    // Set only once the table holds its block, so the first request refused is the one for the
    // image.
    host.Faults().RefuseNthOf(hostapp::Call::AllocateBlock, 1);
    EXPECT_EQ(DecodeConverted(nullptr), kZelErr_NoMemory);
    host.Faults().Clear();
    EXPECT_EQ(document.colorTableBlock, table);
    ASSERT_NE(document.colorTable, nullptr);
    // Entries are three bytes each, so this is the first component of entry 7: 255 - 7 = 248. It
    // shows that the table's contents survive, not just its handle.
    EXPECT_EQ(document.colorTable[3 * 7], 248);
    Bytes pixels;
    ASSERT_EQ(DecodeConverted(&pixels), 0) << "a second decoding still has its table";
    EXPECT_EQ(pixels, (Bytes{255, 255, 255, 254, 254, 254, 253, 253, 253, 252, 252, 252}));
}

// Hand-made documents of huge sizes: refusals must come before any block is requested.
class DecodeLimitsTest : public ImageDecodingTest {
protected:
    void SetUp() override {
        ImageDecodingTest::SetUp();
        host.SetBlockLimit(1 << 20);  // a block that fits the data model is still refused by the host
        // Only two bytes long, so a decode that passes the size checks finds no row to read;
        // MaskTable relies on that.
        StreamOver({0, 0});
        // No header is read in these tests, so the fields the decoder needs are set by hand.
        document.colorMode = 1;
        document.bitDepth = 8;
    }

    // The converted description is written by hand to match the image; DecodeImage checks sizes first.
    ZelResult DecodeSized(std::int32_t rows, std::int32_t columns, std::int16_t samples) {
        layout.pixels = PixelDescription{};
        layout.pixels.rows = rows;
        layout.pixels.columns = columns;
        layout.pixels.pixelKind = samples == 1 ? kPixelKindIndexed : kPixelKindIndexedAlpha;
        layout.pixels.samplesPerPixel = samples;
        layout.pixels.bitsPerSample = 8;
        // Multiplied in 64 bits and then narrowed, so callers must keep the product within 32
        // bits. The widest row used here, kMax columns of one sample, just fits.
        layout.pixels.rowBytes = static_cast<std::int32_t>(std::int64_t{samples} * columns);
        document.formatFlags = 0;
        // Taken right before the decode, so BlockRequested speaks of this call alone.
        requested_ = host.Counts().blocksRequested;
        return DecodeConverted(nullptr);
    }

    // Requests the host refuses count as well. That is how a size the decoder accepted is told
    // from one it rejected itself, although both end in kZelErr_NoMemory.
    bool BlockRequested() const { return host.Counts().blocksRequested > requested_; }

    imbrel::LayerRecord& AddLayer(std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right) {
        // Taken from the host's allocator because GiveBackLayers returns it. Callers must do that
        // before adding another layer, since the pointer in the document is overwritten here.
        void* memory = host.Allocator()->Allocate(sizeof(imbrel::LayerRecord));
        // Zeroing leaves the record without a mask and gives its only channel the id 0.
        std::memset(memory, 0, sizeof(imbrel::LayerRecord));
        document.layers = static_cast<imbrel::LayerRecord*>(memory);
        document.layerCount = 1;
        document.selectedLayer = 0;
        imbrel::LayerRecord& layer = document.layers[0];
        layer.top = top, layer.left = left, layer.bottom = bottom, layer.right = right;
        layer.channelCount = 1;
        layer.colorChannelCount = 1;
        return layer;
    }

private:
    std::int64_t requested_ = 0;
};

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Every case ends in kZelErr_NoMemory; what differs is whether the host was asked. The table
// limits fit two bytes a row: kMax / 2 rows need 2147483646 bytes, while 1 << 30 rows need
// 2147483648, one past kMax, although the image itself would still fit.
TEST_F(DecodeLimitsTest, CompositeBlockAndTableSizes) {
    const struct {
        const char* what;
        std::int32_t rows;
        std::int32_t columns;
        bool fits;
    } cases[] = {
        {"largest block", 1, kMax, true},
        {"smallest block too large", 2, 1 << 30, false},
        {"largest table", kMax / 2, 1, true},
        {"smallest table too large", 1 << 30, 1, false},
        {"negative columns", 1, -1, false},
        {"negative rows", -1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        document.rowCount = c.rows;
        document.columnCount = c.columns;
        document.channelCount = 1;
        EXPECT_EQ(DecodeSized(c.rows, c.columns, 1), kZelErr_NoMemory);
        EXPECT_EQ(BlockRequested(), c.fits);
    }
}

TEST_F(DecodeLimitsTest, LayerRectangles) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* what;
        std::int32_t top, left, bottom, right;
        bool fits;
    } cases[] = {
        {"largest block", 0, 0, 1, kMax, true},
        {"smallest block too large", 0, 0, 2, 1 << 30, false},
        {"largest table", 0, 0, kMax / 2, 1, true},
        {"smallest table too large", 0, 0, 1 << 30, 1, false},
        {"bottom above top: empty", 5, 0, 4, 1, false},
        {"right left of left: empty", 0, 5, 1, 4, false},
        {"width beyond 32 bits", 0, kMin, 1, 1, false},
        {"height beyond 32 bits", kMin, 0, kMax, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AddLayer(c.top, c.left, c.bottom, c.right);
        // The description of what the negotiation could describe (inverted bounds are an empty
        // layer); the rest is refused before it is looked at.
        const std::int64_t rows = std::max<std::int64_t>(std::int64_t{c.bottom} - c.top, 0);
        const std::int64_t columns = std::max<std::int64_t>(std::int64_t{c.right} - c.left, 0);
        const bool describable = rows <= kMax && columns <= kMax;
        const bool empty = rows == 0 || columns == 0;
        // Sizes beyond 32 bits are passed as 0, but `empty` comes from the true sizes, so those
        // cases still expect a refusal while empty layers expect success without a block.
        EXPECT_EQ(DecodeSized(describable ? static_cast<std::int32_t>(rows) : 0,
                              describable ? static_cast<std::int32_t>(columns) : 0, 1),
                  empty ? 0 : kZelErr_NoMemory);
        EXPECT_EQ(BlockRequested(), c.fits);
        document.GiveBackLayers();
    }
}

// The layer is a single pixel, so its own block and table are tiny and only the mask's height can
// reach the limit. A mask too tall must be refused before the image block is requested.
TEST_F(DecodeLimitsTest, MaskTable) {
    for (const auto& [height, fits] : {std::pair{kMax / 2, true}, std::pair{(1 << 30), false}}) {
        SCOPED_TRACE(height);
        imbrel::LayerRecord& layer = AddLayer(0, 0, 1, 1);
        layer.channelIds[1] = imbrel::kUserMaskChannelId;
        layer.channelCount = 2;
        layer.hasUserMask = 1;
        // The mask has to be enabled, since a disabled one is passed over.
        layer.maskEnabled = 1;
        layer.maskBottom = height;
        layer.maskRight = 1;
        // A mask that fits gets as far as reading the layer's first row, which the stream lacks.
        EXPECT_EQ(DecodeSized(1, 1, 2), fits ? kZelErr_ReadFailed : kZelErr_NoMemory);
        EXPECT_EQ(BlockRequested(), fits);
        document.GiveBackLayers();
    }
}

}  // namespace
}  // namespace pixels_test
