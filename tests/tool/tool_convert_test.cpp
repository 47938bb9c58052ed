// `imbrel convert` and `imbrel sheet`, with every written PNG read back through libpng.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/support/document_writer.h"
#include "tests/tool/png_reading.h"
#include "tests/tool/sample_expectations.h"
#include "tests/tool/tool_runner.h"

namespace {

// Colour type codes of the PNG standard, which add 1 for a palette, 2 for colour and 4 for alpha:
// 6 is colour with alpha.
constexpr int kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6;

// The channel is a position in the layer's list, not a channel number: where transparency was
// added first, 0 is transparency and 1 is red. The result refers into doc, which has to outlive
// it.
const docwriter::Plane& LayerPlane(const docwriter::Document& doc, std::size_t layer, std::size_t channel) {
    return doc.layerAt(layer).channelAt(channel).plane;
}

TEST(ToolConvert, TheCompositeIsTheStoredPlanes) {
    ScratchFolder folder;
    const ReadPngImage png = ConvertAndRead({SamplePath("sample.imb")}, folder.File("c.png"));
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, 64u);
    EXPECT_EQ(png.height, 48u);
    EXPECT_EQ(png.colourType, kRgb);
    EXPECT_EQ(png.bitDepth, 8);
    // Should SampleDocument return by value, binding this reference to a member of the result
    // keeps the whole document alive to the end of the test.
    const auto& planes = SampleDocument("sample.imb").composite.planes;
    // The document keeps a plane per channel while PNG rows hold red, green and blue side by side,
    // so the planes are interleaved before the comparison.
    EXPECT_EQ(png.rows, Interleaved({&planes[0], &planes[1], &planes[2]}));
}

TEST(ToolConvert, ALayerComesWithItsTransparency) {
    ScratchFolder folder;
    const ReadPngImage png = ConvertAndRead({SamplePath("sample.imb"), "--layer-name", "Disc"}, folder.File("d.png"));
    // The picture has the size of the layer's own bounds, not the 64 x 48 of the document.
    EXPECT_EQ(png.width, 32u);
    EXPECT_EQ(png.height, 32u);
    EXPECT_EQ(png.colourType, kRgba);
    // Channel entries of the disc: transparency, red, green, blue.
    const docwriter::Document& doc = SampleDocument("sample.imb");
    // PNG puts alpha last, so entry 0 of the layer moves behind entries 1 to 3.
    EXPECT_EQ(png.rows, Interleaved({&LayerPlane(doc, 1, 1), &LayerPlane(doc, 1, 2), &LayerPlane(doc, 1, 3),
                                     &LayerPlane(doc, 1, 0)}));
}

// The alpha of one layer pixel (column, row inside the layer).
std::uint8_t AlphaAt(const ReadPngImage& png, std::uint32_t x, std::uint32_t y) {
    // Right for 8-bit RGBA rows alone, so callers check the colour type first. In a layer 36 wide,
    // pixel (2, 2) has its alpha at (2 * 36 + 2) * 4 + 3 = 299. The column and row are not checked
    // against the size.
    return png.rows[(std::size_t{y} * png.width + x) * 4 + 3];
}

TEST(ToolConvert, AnOffsetUserMaskShapesTheAlpha) {
    ScratchFolder folder;
    // The offset mask covers document columns 30 to 53 and rows 12 to 35 of a layer at (24, 4);
    // outside it the default colour 64 holds.
    const ReadPngImage offset = ConvertAndRead({SamplePath("sample.imb"), "--layer", "2"}, folder.File("o.png"));
    ASSERT_EQ(offset.colourType, kRgba);
    // Positions are written as document minus layer offset. Column 26, row 6 lies left of and
    // above the mask, so its alpha is the default.
    EXPECT_EQ(AlphaAt(offset, 26 - 24, 6 - 4), 64);
    EXPECT_EQ(AlphaAt(offset, 40 - 24, 20 - 4), 110);  // mask value (40 - 30) * 11
    // The last column and row the mask covers: (53 - 30) * 11 = 253. Together with the check below
    // it, this pins the mask's lower edge.
    EXPECT_EQ(AlphaAt(offset, 53 - 24, 35 - 4), 253);
    EXPECT_EQ(AlphaAt(offset, 30 - 24, 36 - 4), 64);   // the row below the mask
}

TEST(ToolConvert, AnInvertedMaskCutsItsShapeOut) {
    ScratchFolder folder;
    // The mask is a disc in the middle of the square; inverted, it leaves the square with a hole.
    const ReadPngImage inverted = ConvertAndRead({SamplePath("sample.imb"), "--layer", "3"}, folder.File("i.png"));
    ASSERT_EQ(inverted.colourType, kRgba);
    // The layer begins at column 2, row 26, so this is (10, 10), in the middle of the 20 x 20
    // square. The mask is full there and inverts to 0, while the corners lie outside the disc and
    // stay opaque.
    EXPECT_EQ(AlphaAt(inverted, 12 - 2, 36 - 26), 0);
    EXPECT_EQ(AlphaAt(inverted, 0, 0), 255);
    EXPECT_EQ(AlphaAt(inverted, 19, 0), 255);
    EXPECT_EQ(AlphaAt(inverted, 0, 19), 255);
}

TEST(ToolConvert, AllLayersGoIntoTheFolder) {
    ScratchFolder folder;
    // The test does not create this folder; the tool has to make it.
    const std::string out = folder.File("layers");
    const ToolRun run = RunTool({"convert", SamplePath("sample.imb"), "--all-layers", out});
    ASSERT_EQ(run.status, 0) << run.err;
    // Width, then height, by layer index. They follow from the layers' bounds: layer 2 spans
    // columns 24 to 60 and rows 4 to 44, so it is 36 x 40.
    const std::uint32_t sizes[6][2] = {{64, 48}, {32, 32}, {36, 40}, {20, 20}, {18, 12}, {64, 48}};
    for (int k = 0; k < 6; ++k) {
        // The name is the document's without its extension, then the layer's index counted from 0.
        const ReadPngImage png = ReadPng(out + "/sample-layer" + std::to_string(k) + ".png");
        EXPECT_EQ(png.error, "") << k;
        EXPECT_EQ(png.width, sizes[k][0]) << k;
        EXPECT_EQ(png.height, sizes[k][1]) << k;
    }
    const docwriter::Document& doc = SampleDocument("sample.imb");
    // Layer 4 is hidden in the document and is written all the same. It has no transparency entry,
    // so its entries 0 to 2 are red, green and blue and the PNG has no alpha.
    EXPECT_EQ(ReadPng(out + "/sample-layer4.png").rows,
              Interleaved({&LayerPlane(doc, 4, 0), &LayerPlane(doc, 4, 1), &LayerPlane(doc, 4, 2)}));
}

// --as for documents of each kind: the PNG's colour type, depth, palette and samples.
struct KindCase {
    const char* name;
    // A function rather than a document, so that the table holds no built documents and the test
    // builds its own when it runs.
    std::function<docwriter::Document()> document;
    std::vector<std::string> options;
    int colourType;
    int bitDepth;
    // Sample bytes as they stand in the PNG: a 16-bit sample takes two, high byte first, and 1-bit
    // pixels are packed eight to a byte.
    std::vector<std::uint8_t> rows;
    // Red, green and blue for each entry in turn; empty where the PNG must have no palette.
    std::vector<std::uint8_t> palette;
};

docwriter::Document Indexed3() {
    docwriter::Document doc = docwriter::Indexed(3, 1);
    // The table is given as three runs of 256 values. Only entries 1 and 2 are set, so index 0 is
    // black, and the pixels 2, 0, 1 come out as three different colours.
    docwriter::Bytes red(256, 0), green(256, 0), blue(256, 0);
    red[1] = 0x12, green[1] = 0x34, blue[1] = 0x56;
    red[2] = 0xFF, green[2] = 0x80, blue[2] = 0x01;
    doc.colorTable(red, green, blue);
    doc.composite.planes = {docwriter::Plane({2, 0, 1})};
    return doc;
}

std::vector<std::uint8_t> IndexedPalette() {
    // Entry n starts at byte 3 * n here, so entry 2 is at bytes 6 to 8. The palette has all 256
    // entries although the picture uses three.
    std::vector<std::uint8_t> palette(3 * 256, 0);
    palette[3] = 0x12, palette[4] = 0x34, palette[5] = 0x56;
    palette[6] = 0xFF, palette[7] = 0x80, palette[8] = 0x01;
    return palette;
}

docwriter::Document Grey3() {
    docwriter::Document doc = docwriter::Grey(3, 1);
    doc.composite.planes = {docwriter::Plane({0, 0x80, 0xFF})};
    return doc;
}

docwriter::Document GreyLayer() {
    docwriter::Document doc = Grey3();
    // Bounds go top, left, bottom, right: {0, 0, 1, 2} is one row of two pixels, narrower than the
    // document's three.
    doc.addLayer({0, 0, 1, 2}).channel(docwriter::Transparency, {0x40, 0xFF}).channel(0, {0x10, 0x20});
    return doc;
}

docwriter::Document Rgba2() {
    docwriter::Document doc = docwriter::Rgb8(2, 1);
    // No value occurs twice, so a swapped channel or pixel shows in the rows. The fourth plane
    // comes out as alpha.
    doc.composite.planes = {docwriter::Plane({1, 2}), docwriter::Plane({3, 4}), docwriter::Plane({5, 6}),
                            docwriter::Plane({7, 8})};
    return doc;
}

docwriter::Document Rgb16Two() {
    docwriter::Document doc = docwriter::Rgb16(2, 1);
    // High and low bytes differ where it matters: in 8 bits 0x0001 must become 0 and 0x0100 must
    // become 1, so taking the low byte would fail.
    doc.composite.planes = {docwriter::Plane(std::vector<std::uint16_t>{0x1234, 0xFFFF}),
                            docwriter::Plane(std::vector<std::uint16_t>{0x0001, 0x8000}),
                            docwriter::Plane(std::vector<std::uint16_t>{0xABCD, 0x0100})};
    return doc;
}

// Protected transparency is what makes the plug-in offer a grey or indexed layer with alpha.
docwriter::Document ProtectedGreyLayer() {
    docwriter::Document doc = GreyLayer();
    // The pixels are those of GreyLayer. The flag alone turns the native result from grey {0x10,
    // 0x20} into grey with alpha {0x10, 0x40, 0x20, 0xFF}.
    doc.layerAt(0).transparencyProtected();
    return doc;
}

docwriter::Document ProtectedIndexedLayer() {
    docwriter::Document doc = Indexed3();
    // Channel 0 holds indexes. As RGBA, index 1 becomes 0x12, 0x34, 0x56 with alpha 0x40; as
    // indexed, the indexes stay and the alpha is dropped.
    doc.addLayer({0, 0, 1, 2}).transparencyProtected().channel(docwriter::Transparency, {0x40, 0xFF}).channel(0, {1, 0});
    return doc;
}

docwriter::Document Rgb16Layer() {
    docwriter::Document doc = Rgb16Two();
    // Vectors of std::uint16_t make the planes 16 bits deep. Transparency is added first, yet its
    // 0x80, 0x00 must follow the three colours in the PNG.
    doc.addLayer({0, 0, 1, 2})
        .channel(docwriter::Transparency, docwriter::Plane(std::vector<std::uint16_t>{0x8000, 0xFFFF}))
        .channel(0, docwriter::Plane(std::vector<std::uint16_t>{0x1234, 0x5678}))
        .channel(1, docwriter::Plane(std::vector<std::uint16_t>{0x1111, 0x2222}))
        .channel(2, docwriter::Plane(std::vector<std::uint16_t>{0x3333, 0x4444}));
    return doc;
}

// Stored CMYK bytes are 255 less the ink: inks (10, 0, 50, 0) and (200, 100, 0, 100).
docwriter::Document Cmyk2() {
    docwriter::Document doc = docwriter::Cmyk8(2, 1);
    // The second pixel tests the lower limit: its cyan and black add up to 300, so red stops at 0.
    // Green is 255 - 100 - 100 = 55 and blue 255 - 0 - 100 = 155.
    doc.composite.planes = {docwriter::Plane({245, 55}), docwriter::Plane({255, 155}), docwriter::Plane({205, 255}),
                            docwriter::Plane({255, 155})};
    return doc;
}

docwriter::Document Bitmap10() {
    docwriter::Document doc = docwriter::Bitmap(10, 1);
    // Ten pixels do not fill whole bytes. As bits with white set they read 01011010 00, which
    // gives 0x5A and then 0x00 in the 1-bit case.
    doc.composite.planes = {docwriter::Plane({1, 0, 1, 0, 0, 1, 0, 1, 1, 1})};  // 1: a set bit, black
    return doc;
}

// A kind the document cannot be given in falls back rather than failing: RGB asked for as indexed
// keeps its native form. A grey layer without protected transparency natively loses its alpha, and
// --as rgba brings it back.
const KindCase kKindCases[] = {
    {"IndexedNative", Indexed3, {}, kPalette, 8, {2, 0, 1}, IndexedPalette()},
    {"IndexedAsIndexed", Indexed3, {"--as", "indexed"}, kPalette, 8, {2, 0, 1}, IndexedPalette()},
    {"IndexedAsRgb", Indexed3, {"--as", "rgb"}, kRgb, 8, {0xFF, 0x80, 0x01, 0, 0, 0, 0x12, 0x34, 0x56}, {}},
    {"GreyNative", Grey3, {}, kGrey, 8, {0, 0x80, 0xFF}, {}},
    {"GreyAsRgb", Grey3, {"--as", "rgb"}, kRgb, 8, {0, 0, 0, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF}, {}},
    {"GreyLayerAsRgba", GreyLayer, {"--layer", "0", "--as", "rgba"}, kRgba, 8,
     {0x10, 0x10, 0x10, 0x40, 0x20, 0x20, 0x20, 0xFF}, {}},
    {"GreyLayerNative", GreyLayer, {"--layer", "0"}, kGrey, 8, {0x10, 0x20}, {}},
    {"ProtectedGreyLayerNative", ProtectedGreyLayer, {"--layer", "0"}, kGreyAlpha, 8, {0x10, 0x40, 0x20, 0xFF}, {}},
    // A colour table with alpha needs RGBA: a palette PNG has no alpha per pixel.
    {"ProtectedIndexedLayerNative", ProtectedIndexedLayer, {"--layer", "0"}, kRgba, 8,
     {0x12, 0x34, 0x56, 0x40, 0, 0, 0, 0xFF}, {}},
    {"ProtectedIndexedLayerAsIndexed", ProtectedIndexedLayer, {"--layer", "0", "--as", "indexed"}, kPalette, 8, {1, 0},
     IndexedPalette()},
    {"RgbWithAlphaNative", Rgba2, {}, kRgba, 8, {1, 3, 5, 7, 2, 4, 6, 8}, {}},
    {"RgbWithAlphaAsRgb", Rgba2, {"--as", "rgb"}, kRgb, 8, {1, 3, 5, 2, 4, 6}, {}},
    {"RgbAsIndexedStaysRgb", Rgba2, {"--as", "indexed"}, kRgba, 8, {1, 3, 5, 7, 2, 4, 6, 8}, {}},
    {"Rgb16Native", Rgb16Two, {}, kRgb, 16, {0x12, 0x34, 0x00, 0x01, 0xAB, 0xCD, 0xFF, 0xFF, 0x80, 0x00, 0x01, 0x00}, {}},
    {"Rgb16AsRgb", Rgb16Two, {"--as", "rgb"}, kRgb, 8, {0x12, 0x00, 0xAB, 0xFF, 0x80, 0x01}, {}},
    {"Rgb16AsRgba", Rgb16Two, {"--as", "rgba"}, kRgba, 8, {0x12, 0x00, 0xAB, 0xFF, 0xFF, 0x80, 0x01, 0xFF}, {}},
    {"Rgb16LayerNative", Rgb16Layer, {"--layer", "0"}, kRgba, 16,
     {0x12, 0x34, 0x11, 0x11, 0x33, 0x33, 0x80, 0x00, 0x56, 0x78, 0x22, 0x22, 0x44, 0x44, 0xFF, 0xFF}, {}},
    {"Rgb16LayerAsRgb", Rgb16Layer, {"--layer", "0", "--as", "rgb"}, kRgb, 8, {0x12, 0x11, 0x33, 0x56, 0x22, 0x44}, {}},
    // Red is 255 less cyan and black, and so on; PNG cannot hold CMYK, so native is RGB.
    {"CmykNative", Cmyk2, {}, kRgb, 8, {245, 255, 205, 0, 55, 155}, {}},
    {"CmykAsRgb", Cmyk2, {"--as", "rgb"}, kRgb, 8, {245, 255, 205, 0, 55, 155}, {}},
    {"BitmapNative", Bitmap10, {}, kGrey, 8, {0, 255, 0, 255, 255, 0, 255, 0, 0, 0}, {}},
    {"BitmapAsRgb", Bitmap10, {"--as", "rgb"}, kRgb, 8,
     {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    // Kept as bits: a grey PNG of 1 bit, white where no bit is set.
    {"BitmapAsRgbaStaysBits", Bitmap10, {"--as", "rgba"}, kGrey, 1, {0x5A, 0x00}, {}},
};

class ToolConvertKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ToolConvertKinds, WritesWhatWasDelivered) {
    ScratchFolder folder;
    const KindCase& c = GetParam();
    // A new folder for each case means that out.png does not exist yet, so no --force is needed.
    std::vector<std::string> arguments = {folder.Write("doc.imb", c.document().bytes())};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ReadPngImage png = ConvertAndRead(arguments, folder.File("out.png"));
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.colourType, c.colourType);
    EXPECT_EQ(png.bitDepth, c.bitDepth);
    if (c.bitDepth == 1) {
        // Bits after the last pixel carry nothing.
        ASSERT_EQ(png.rows.size(), c.rows.size());
        EXPECT_EQ(png.rows[0], c.rows[0]);
        // Ten pixels fill one byte and the top two bits of the next, and 0xC0 keeps just those
        // two. The size is asserted before the rows are indexed, as a shorter picture would be
        // read past its end.
        EXPECT_EQ(png.rows[1] & 0xC0, c.rows[1]);
    } else {
        EXPECT_EQ(png.rows, c.rows);
    }
    // For the kinds without a palette this compares with an empty list, so a palette that should
    // not be there fails too.
    EXPECT_EQ(png.palette, c.palette);
}

// The case names become test names, which gtest requires to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, ToolConvertKinds, ::testing::ValuesIn(kKindCases),
                         [](const ::testing::TestParamInfo<KindCase>& p) { return p.param.name; });

TEST(ToolSheet, ShowsTheCompositeAndEveryLayerOnACheckerboard) {
    ScratchFolder folder;
    const std::string out = folder.File("sheet.png");
    const ToolRun run = RunTool({"sheet", SamplePath("sample.imb"), "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const ReadPngImage sheet = ReadPng(out);
    ASSERT_EQ(sheet.colourType, kRgb);
    // Seven tiles of 64 x 48 (the document is small enough to stay at its size), four to a row.
    EXPECT_EQ(sheet.width, 8u + 4 * (64 + 8));
    EXPECT_EQ(sheet.height, 8u + 2 * (48 + 8));
    // Takes positions on the sheet, gaps included, and counts on three bytes per pixel, which the
    // colour type asserted above ensures.
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = sheet.rows.data() + (std::size_t{y} * sheet.width + x) * 3;
        return std::vector<std::uint8_t>{p[0], p[1], p[2]};
    };
    // The opaque composite is the first tile, pixel for pixel.
    const auto& planes = SampleDocument("sample.imb").composite.planes;
    // The strides pick 7 rows by 13 columns, 91 pixels spread over the whole tile.
    for (std::uint32_t y = 0; y < 48; y += 7) {
        for (std::uint32_t x = 0; x < 64; x += 5) {
            const std::size_t i = std::size_t{y} * 64 + x;
            EXPECT_EQ(pixel(8 + x, 8 + y), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(planes[0][i]),
                                                                      static_cast<std::uint8_t>(planes[1][i]),
                                                                      static_cast<std::uint8_t>(planes[2][i])}));
        }
    }
    // The disc layer (second tile) leaves the checkerboard showing outside its bounds.
    const std::uint32_t discTile = 8 + 2 * 72;  // after the composite and the background
    // The checkerboard starts white in the tile's corner and has changed to grey 8 pixels on. The
    // last of these checks is inside the disc, whose colour hides the board.
    EXPECT_EQ(pixel(discTile + 0, 8 + 0), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(pixel(discTile + 8, 8 + 0), (std::vector<std::uint8_t>{0xCC, 0xCC, 0xCC}));
    EXPECT_EQ(pixel(discTile + 24, 8 + 24), (std::vector<std::uint8_t>{220, 40, 40}));
}

TEST(ToolSheet, ShrinksALargeDocumentTo256PixelsOnTheLongSide) {
    ScratchFolder folder;
    // 512 x 256: black on the left half, white on the right; one layer of mid grey over the right half.
    docwriter::Document doc = docwriter::Grey(512, 256);
    docwriter::Bytes composite;
    // Samples go row by row, 256 rows of 512, to match the width and height given above.
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) composite.push_back(x < 256 ? 0 : 255);
    }
    doc.composite.planes = {docwriter::Plane(composite)};
    doc.composite.compression = docwriter::Packed;
    // Left 256 to right 512 over the full height makes 256 x 256 samples for each channel.
    doc.addLayer({0, 256, 256, 512})
        .channel(docwriter::Transparency, docwriter::Plane(docwriter::Bytes(256 * 256, 255)), docwriter::Packed)
        .channel(0, docwriter::Plane(docwriter::Bytes(256 * 256, 0x80)), docwriter::Packed);
    const std::string out = folder.File("sheet.png");
    const ToolRun run = RunTool({"sheet", folder.Write("large.imb", doc.bytes()), "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const ReadPngImage sheet = ReadPng(out);
    ASSERT_EQ(sheet.error, "");
    // Two tiles of 256 x 128.
    ASSERT_EQ(sheet.width, 8u + 2 * (256 + 8));
    ASSERT_EQ(sheet.height, 8u + 128 + 8);
    // Reads the red byte alone, which is enough for the greys expected here.
    const auto grey = [&](std::uint32_t x, std::uint32_t y) { return sheet.rows[(std::size_t{y} * sheet.width + x) * 3]; };
    // A tile pixel stands for two document pixels each way: column 10 is document column 20, in
    // the black half, and column 200 is column 400, in the white half.
    EXPECT_EQ(grey(8 + 10, 8 + 10), 0);
    EXPECT_EQ(grey(8 + 200, 8 + 10), 255);
    // The second tile starts one tile and one gap after the first, at 272.
    const std::uint32_t layerTile = 8 + 264;
    // Document column 400, row 200, well inside the opaque layer. The grey around it is even, so
    // shrinking leaves it at 0x80.
    EXPECT_EQ(grey(layerTile + 200, 8 + 100), 0x80);
    EXPECT_EQ(grey(layerTile + 10, 8 + 10), 0xFF);  // the checkerboard where the layer has nothing
    // Eight rows above the check before it, the board shows its other colour.
    EXPECT_EQ(grey(layerTile + 10, 8 + 2), 0xCC);
}

}  // namespace
