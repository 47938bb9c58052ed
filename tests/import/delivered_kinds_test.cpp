// The kind the sink asks for in BeginImage decides the description it is handed and the rows it gets.
#include <vector>

#include "tests/import/import_fixture.h"

namespace import_test {
namespace {

using docwriter::Bytes;

// Imports small generated documents with a sink that either takes the pixel kind it is offered or
// asks for another, then compares the description and the pixels with hand-worked values. Each
// case sets the document, selects a layer where needed, sets the sink's target kind, and imports.
// Where a test runs several cases it replaces the sink each time, because a sink keeps the events
// of all its imports. The last test checks that a failed layer selection blocks imports instead of
// falling back to the composite.
TEST_F(ImportTest, IndexedImageAskedForAsRGBComesThroughItsTable) {
    docwriter::Document doc = docwriter::Indexed(3, 2);
    // The three tables differ, so a swapped or repeated column shows. Index 100 gives 100, 155, 50
    // and index 255 gives 255, 0, 127.
    Bytes red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<std::uint8_t>(i);
        green[i] = static_cast<std::uint8_t>(255 - i);
        blue[i] = static_cast<std::uint8_t>(i / 2);
    }
    doc.colorTable(red, green, blue);
    const Bytes indices = {0, 1, 2, 100, 200, 255};
    doc.composite.planes = {docwriter::Plane(indices)};
    ASSERT_EQ(SetDocument(doc.bytes()), 0);
    sink->targetKind = kPixelKindRGB;
    ASSERT_EQ(Import(), 0);
    // The event keeps the kind the reader offered, although the sink asked for RGB in reply.
    EXPECT_EQ(sink->EventsOf(hostapp::Call::BeginImage).at(0)->alpha.targetKind, kPixelKindIndexed);
    EXPECT_EQ(Described().pixelKind, kPixelKindRGB);
    EXPECT_EQ(Described().samplesPerPixel, 3);
    // Three pixels of three bytes, with no padding at the end of the row.
    EXPECT_EQ(Described().rowBytes, 9);
    Bytes expected;
    for (std::uint8_t index : indices) expected.insert(expected.end(), {red[index], green[index], blue[index]});
    EXPECT_EQ(sink->Pixels(), expected);
}

// A CMYK layer counts its user mask towards its alpha: it announces alpha, a host that follows
// the announcement asks for RGB with alpha and gets the mask there, and kept as CMYK it gets the
// inks alone, with no mask byte on any of them.
TEST_F(ImportTest, ACmykLayerWhoseOnlyAlphaIsItsMaskAnnouncesIt) {
    docwriter::Document doc = docwriter::Cmyk8(2, 1);
    doc.composite.planes = {docwriter::Plane(Bytes(2)), docwriter::Plane(Bytes(2)), docwriter::Plane(Bytes(2)),
                            docwriter::Plane(Bytes(2))};
    docwriter::Layer& layer = doc.addLayer({0, 0, 1, 2});
    // Stored values are 255 minus the ink. Converted to RGB without black they come out as 250,
    // 240, 230 again, so the first three bytes of the RGBA case equal the stored ones.
    const std::uint8_t stored[] = {250, 240, 230, 255};  // inks 5, 15, 25 and no black
    for (std::int16_t c = 0; c < 4; ++c) layer.channel(c, docwriter::Plane(Bytes(2, stored[c])));
    // The layer has no transparency channel, so these two values alone become the alpha bytes 10
    // and 200.
    layer.userMask({0, 0, 1, 2}, docwriter::Plane(Bytes{10, 200}));
    const Bytes bytes = doc.bytes();
    const struct {
        const char* what;
        // Without a value the sink leaves the offered kind as it is.
        std::optional<std::int32_t> target;
        std::int32_t kind;
        Bytes pixels;
    } cases[] = {
        {"as offered", std::nullopt, kPixelKindCMYK, {5, 15, 25, 0, 5, 15, 25, 0}},
        {"RGB with alpha", kPixelKindRGBA, kPixelKindRGBA, {250, 240, 230, 10, 250, 240, 230, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SetDocument(bytes), 0);
        ASSERT_EQ(SelectLayer(0), 0);
        // A new sink for each case, so that the first recorded event belongs to this import.
        sink->Release();
        sink.emplace(host);
        sink->targetKind = c.target;
        ASSERT_EQ(Import(), 0);
        const hostapp::SinkEvent& begun = *sink->EventsOf(hostapp::Call::BeginImage).at(0);
        EXPECT_EQ(begun.layoutCode, 3);
        // Expected in both cases, even where the delivered pixels are plain CMYK and carry no
        // mask.
        EXPECT_EQ(begun.alpha.hasAlpha, 1);
        EXPECT_EQ(begun.alpha.alphaMode, 0);
        EXPECT_EQ(Described().pixelKind, c.kind);
        // Four in both cases, but with different meanings: four inks, or three colours and alpha.
        EXPECT_EQ(Described().samplesPerPixel, 4);
        EXPECT_EQ(sink->Pixels(), c.pixels);
    }
}

TEST_F(ImportTest, BitmapIsDeliveredInTheKindAskedFor) {
    // Ten pixels per row: a set bit is black.
    docwriter::Document doc = docwriter::Bitmap(10, 2);
    // One value per pixel. The first row, 1010010111, packs into 0xA5 and 0xC0, and the second
    // into 0x00 and 0x40, with the unused low bits zero.
    doc.composite.planes = {docwriter::Plane(Bytes{1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})};
    const Bytes bytes = doc.bytes();
    // The inverse of the stored bits, because a set bit is black and entry 0 of the table is
    // black.
    const Bytes indices = {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    Bytes rgb;
    for (std::uint8_t index : indices) rgb.insert(rgb.end(), 3, index == 0 ? 0 : 255);
    const struct {
        const char* what;
        std::optional<std::int32_t> target;
        std::int32_t kind;
        std::int16_t bits;
        // Ten pixels take 10 bytes as indices, 30 as RGB, and 2 as bits, rounded up to whole
        // bytes.
        std::int32_t rowBytes;
        std::int32_t colorCount;
        Bytes pixels;
    } cases[] = {
        {"as offered: indexed", std::nullopt, kPixelKindIndexed, 8, 10, 2, indices},
        {"RGB", kPixelKindRGB, kPixelKindRGB, 8, 30, 0, rgb},
        {"its own bits", kPixelKindBitmap, kPixelKindBitmap, 1, 2, 0, {0xA5, 0xC0, 0x00, 0x40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SetDocument(bytes), 0);
        sink->Release();
        sink.emplace(host);
        sink->targetKind = c.target;
        ASSERT_EQ(Import(), 0);
        EXPECT_EQ(Described().pixelKind, c.kind);
        EXPECT_EQ(Described().bitsPerSample, c.bits);
        EXPECT_EQ(Described().rowBytes, c.rowBytes);
        EXPECT_EQ(Described().colorCount, c.colorCount);
        if (c.colorCount == 2) {
            EXPECT_EQ(Described().colorEntries[0].red, 0);
            EXPECT_EQ(Described().colorEntries[1].red, 65535);
        }
        EXPECT_EQ(sink->Pixels(), c.pixels);
    }
}

TEST_F(ImportTest, GreyOfFewerBitsIndexesItsRamp) {
    for (const std::uint16_t depth : {std::uint16_t{2}, std::uint16_t{4}, std::uint16_t{7}}) {
        SCOPED_TRACE(depth);
        // The largest sample: 3, 15 or 127. For depth 2 the samples are 0, 1, 2, 3, 1.
        const std::uint16_t top = static_cast<std::uint16_t>((1 << depth) - 1);
        const std::vector<std::uint16_t> samples = {0, 1, static_cast<std::uint16_t>(top - 1), top, 1};
        docwriter::Document doc = docwriter::Grey(5, 1, depth);
        doc.composite.planes = {docwriter::Plane(samples)};
        // Only the 4-bit document is packed, so both ways of storing rows are covered.
        doc.composite.compression = depth == 4 ? docwriter::Packed : docwriter::Raw;
        for (const std::int32_t target : {kPixelKindIndexed, kPixelKindRGB}) {
            ASSERT_EQ(SetDocument(doc.bytes()), 0);
            sink->Release();
            sink.emplace(host);
            sink->targetKind = target;
            ASSERT_EQ(Import(), 0);
            // Holds for both targets: the ramp of 4, 16 or 128 entries is described even when the
            // rows are RGB.
            EXPECT_EQ(Described().colorCount, top + 1);
            Bytes expected;
            for (const std::uint16_t j : samples) {
                // The ramp entry is scaled to 16 bits and its high byte is taken. At depth 2,
                // sample 1 gives 65535 / 3 = 21845, whose high byte is 85; at depth 4 it gives
                // 4369 and so 17.
                const auto grey = static_cast<std::uint8_t>((j * 65535 / top) >> 8);
                if (target == kPixelKindIndexed) expected.push_back(static_cast<std::uint8_t>(j));
                else expected.insert(expected.end(), 3, grey);
            }
            EXPECT_EQ(sink->Pixels(), expected) << "target " << target;
        }
    }
}

TEST_F(ImportTest, GreyLayerWithMaskIsGreyAndAlpha) {
    docwriter::Document doc = docwriter::Grey(3, 1);
    doc.composite.planes = {docwriter::Plane(Bytes(3, 1))};
    // Two layers with the same pixels, the unprotected one at index 0 and the protected one at
    // index 1.
    for (const bool isProtected : {false, true}) {
        docwriter::Layer& layer = doc.addLayer({0, 0, 1, 3}).transparencyProtected(isProtected);
        layer.channel(-1, docwriter::Plane(Bytes(3, 200))).channel(0, docwriter::Plane(Bytes{10, 20, 30}));
        // The mask covers the middle column only. Outside it the alpha becomes 0; inside it is 200
        // * 128 / 255, which gives 100.
        layer.userMask({0, 1, 1, 2}, docwriter::Plane(Bytes{128}));
    }
    const Bytes bytes = doc.bytes();
    // The unprotected layer is offered as indexed pixels, so its sink asks for grey and alpha itself.
    const std::optional<std::int32_t> asks[] = {kPixelKindIndexedAlpha, std::nullopt};
    for (std::int32_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        ASSERT_EQ(SetDocument(bytes), 0);
        ASSERT_EQ(SelectLayer(index), 0);
        sink->Release();
        sink.emplace(host);
        sink->targetKind = asks[index];
        ASSERT_EQ(Import(), 0);
        EXPECT_EQ(Described().pixelKind, kPixelKindIndexedAlpha);
        EXPECT_EQ(Described().samplesPerPixel, 2);
        EXPECT_EQ(Described().rowBytes, 6);
        EXPECT_EQ(sink->Pixels(), (Bytes{10, 0, 20, 100, 30, 0}));
    }
}

TEST_F(ImportTest, SelectionOfAMissingLayerRefusesEveryImportUntilANewStorage) {
    docwriter::Document doc = docwriter::Grey(2, 1);
    doc.composite.planes = {docwriter::Plane(Bytes{5, 6})};
    doc.addLayer({0, 0, 1, 1}).channel(0, docwriter::Plane(Bytes{7}));
    ASSERT_EQ(SetDocument(doc.bytes()), 0);
    // The document has one layer, at index 0, so index 1 does not exist.
    EXPECT_EQ(SelectLayer(1), kZelErr_InvalidArgument);
    EXPECT_EQ(Import(), kZelErr_InvalidArgument);
    // Repeated to show that the first refused import does not use up the failed selection.
    EXPECT_EQ(Import(), kZelErr_InvalidArgument);
    EXPECT_TRUE(sink->Events().empty());
    ASSERT_EQ(SetDocument(doc.bytes()), 0);
    ASSERT_EQ(Import(), 0);
    // The composite's pixels and not the layer's 7: a new storage also drops the selection.
    EXPECT_EQ(sink->Pixels(), (Bytes{5, 6}));
}

}  // namespace
}  // namespace import_test
