// The kind the sink asks for in BeginImage decides the description it is handed and the rows it gets.
#include <vector>

#include "tests/import/import_fixture.h"

namespace import_test {
namespace {

using docwriter::Bytes;

TEST_F(ImportTest, IndexedImageAskedForAsRGBComesThroughItsTable) {
    docwriter::Document doc = docwriter::Indexed(3, 2);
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
    EXPECT_EQ(sink->EventsOf(hostapp::Call::BeginImage).at(0)->alpha.targetKind, kPixelKindIndexed);
    EXPECT_EQ(Described().pixelKind, kPixelKindRGB);
    EXPECT_EQ(Described().samplesPerPixel, 3);
    EXPECT_EQ(Described().rowBytes, 9);
    Bytes expected;
    for (std::uint8_t index : indices) expected.insert(expected.end(), {red[index], green[index], blue[index]});
    EXPECT_EQ(sink->Pixels(), expected);
}

TEST_F(ImportTest, BitmapIsDeliveredInTheKindAskedFor) {
    // Ten pixels per row: a set bit is black.
    docwriter::Document doc = docwriter::Bitmap(10, 2);
    doc.composite.planes = {docwriter::Plane(Bytes{1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})};
    const Bytes bytes = doc.bytes();
    const Bytes indices = {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    Bytes rgb;
    for (std::uint8_t index : indices) rgb.insert(rgb.end(), 3, index == 0 ? 0 : 255);
    const struct {
        const char* what;
        std::optional<std::int32_t> target;
        std::int32_t kind;
        std::int16_t bits;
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

}  // namespace
}  // namespace import_test
