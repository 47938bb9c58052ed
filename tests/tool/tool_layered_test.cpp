// The tool on layered documents of 16 and 32 bits: layers from the layer block, zip channels, a
// layer with a second mask and an empty layer, through info, check, convert and sheet.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/document_writer.h"
#include "tests/tool/png_reading.h"
#include "tests/tool/sample_expectations.h"
#include "tests/tool/tool_runner.h"

namespace {

// Runs info, check, convert and sheet on the layered samples of 16 and 32 bits and compares the
// text, the status and the PNG pixels. Expected pixels are worked out from the planes LayerPlane
// takes out of SampleDocument, while the PNG comes from the sample file through ConvertAndRead, so
// the two sides meet only in the comparison. Each PNG goes into a ScratchFolder of its test.
// Colour type and bit depth are checked beside the bytes because they decide how the rows are laid
// out; the two constants are PNG colour types.
constexpr int kRgb = 2, kRgba = 6;

// The channel is a position in the layer's list, not a fixed colour: in layer 0 positions 0 to 2
// are compared with red, green and blue, while in layer 1 position 0 is the transparency.
const docwriter::Plane& LayerPlane(const char* sample, std::size_t layer, std::size_t channel) {
    return SampleDocument(sample).layerAt(layer).channelAt(channel).plane;
}

TEST(ToolLayered, InfoShowsTheStoredDepthAndEveryLayerAsStored) {
    const struct {
        const char* file;
        const char* summary;
    } cases[] = {{"layered16.imb", "RGB, 16 bits, 3 channels, 24 x 16 pixels"},
                 {"layered32.imb", "RGB, 32 bits, 3 channels, 24 x 16 pixels"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ToolRun run = RunTool({"info", SamplePath(c.file)});
        ASSERT_EQ(run.status, 0) << run.err;
        // Bounds read top, left, bottom, right: the disc at 2,4,14,16 is 12 by 12 pixels, and its
        // mask at 2,4,14,10 covers the left 6 columns. The empty layer is shown with its bottom of
        // -1 as it stands.
        for (const char* expected : {c.summary, "layers: 3",
                                     "0  Backdrop     0,0,16,24       3         norm   255      yes",
                                     "1  Masked disc  2,4,14,16       6         norm   255      yes",
                                     "2,4,14,10 default 0", "2  Empty        0,0,-1,0        4"}) {
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
        }
        EXPECT_EQ(RunTool({"check", SamplePath(c.file)}).out, SamplePath(c.file) + ": readable (RGB, 24 x 16, 3 layers)\n");
    }
}

TEST(ToolLayered, ACmykDocumentOf32BitsIsRefusedByName) {
    ScratchFolder folder;
    const std::string path = folder.Write("cmyk32.imb", docwriter::Document(docwriter::CmykMode, 32, 4, 4, 4).bytes());
    const ToolRun run = RunTool({"check", path});
    // The refusal is expected on the normal output, where check also reports readable documents;
    // the status tells the two apart.
    EXPECT_EQ(run.out, path + ": a depth of 32 bits is not supported in CMYK mode\n");
    EXPECT_EQ(run.status, 1);
}

TEST(ToolLayered, SixteenBitLayersKeepTheirSamples) {
    ScratchFolder folder;
    const ReadPngImage png = ConvertAndRead({SamplePath("layered16.imb"), "--layer", "0"}, folder.File("out.png"));
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.colourType, kRgb);
    EXPECT_EQ(png.bitDepth, 16);
    std::vector<std::uint8_t> expected;
    for (std::size_t i = 0; i < 24 * 16; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint16_t sample = LayerPlane("layered16.imb", 0, c)[i];
            // PNG stores 16-bit samples high byte first, so 0x1234 is expected as 0x12, 0x34.
            // Comparing whole vectors also checks the length: 384 pixels of 6 bytes are 2304.
            expected.insert(expected.end(), {static_cast<std::uint8_t>(sample >> 8), static_cast<std::uint8_t>(sample)});
        }
    }
    EXPECT_EQ(png.rows, expected);
}

TEST(ToolLayered, LightLevelsBecomeBytesThroughTheCurve) {
    ScratchFolder folder;
    const ReadPngImage png = ConvertAndRead({SamplePath("layered32.imb"), "--layer", "0"}, folder.File("out.png"));
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.colourType, kRgb);
    EXPECT_EQ(png.bitDepth, 8);
    // The backdrop holds the levels 0, 0.2, 0.5 and 1 only: bytes 0, 124, 188 and 255.
    auto byteOf = [](float level) -> std::uint8_t {
        // The bytes agree with the sRGB curve: 0.5 gives 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354, and
        // times 255 that is 187.5, rounded up to 188. A level not listed here would be expected as
        // 0, so a new level in the backdrop needs its own case.
        return level == 0.2f ? 124 : level == 0.5f ? 188 : level == 1.0f ? 255 : 0;
    };
    std::vector<std::uint8_t> expected;
    for (std::size_t i = 0; i < 24 * 16; ++i) {
        for (std::size_t c = 0; c < 3; ++c) expected.push_back(byteOf(LayerPlane("layered32.imb", 0, c).levels()[i]));
    }
    EXPECT_EQ(png.rows, expected);
}

// The disc has a user mask over its left half and a second mask: four samples, the alpha its
// transparency where the mask is, none beyond it.
TEST(ToolLayered, ALayerWithASecondMaskHasItsPixelMaskAsAlpha) {
    for (const char* sample : {"layered16.imb", "layered32.imb"}) {
        SCOPED_TRACE(sample);
        ScratchFolder folder;
        const ReadPngImage png =
            ConvertAndRead({SamplePath(sample), "--layer", "1", "--as", "rgba"}, folder.File("out.png"));
        ASSERT_EQ(png.error, "");
        ASSERT_EQ(png.colourType, kRgba);
        ASSERT_EQ(png.bitDepth, 8);
        ASSERT_EQ(png.width, 12u);
        ASSERT_EQ(png.height, 12u);
        const docwriter::Plane& transparency = LayerPlane(sample, 1, 0);
        for (std::size_t i = 0; i < 144; ++i) {
            // The layer is 12 pixels wide, so columns 0 to 5 of each row lie under the mask.
            const bool masked = i % 12 < 6;
            // Only 32-bit planes are expected to have levels. Alpha is scaled straight, without
            // the curve used for colours: 0.5 gives floor(127.5 + 0.5) = 128. A 16-bit sample
            // gives its high byte.
            const std::uint8_t alpha = transparency.levels() != nullptr
                                           ? static_cast<std::uint8_t>(std::floor(255.0 * transparency.levels()[i] + 0.5))
                                           : static_cast<std::uint8_t>(transparency[i] >> 8);
            ASSERT_EQ(png.rows[4 * i + 3], masked ? alpha : 0) << "pixel " << i;
        }
        // Row 6, column 3 is pixel 75 and starts at byte 300; it lies in the masked left half, so
        // its colour is not hidden.
        const std::uint8_t* centre = png.rows.data() + 4 * (6 * 12 + 3);
        EXPECT_EQ(std::vector<std::uint8_t>(centre, centre + 3),
                  std::string(sample) == "layered16.imb" ? (std::vector<std::uint8_t>{234, 46, 11})
                                                         : (std::vector<std::uint8_t>{255, 124, 0}));
    }
}

TEST(ToolLayered, AllLayersSkipTheEmptyOneAndTheSheetShowsEveryLayer) {
    ScratchFolder folder;
    const std::string out = folder.File("layers");
    const ToolRun all = RunTool({"convert", SamplePath("layered32.imb"), "--all-layers", out});
    ASSERT_EQ(all.status, 0) << all.err;
    // An empty layer is reported as skipped and does not make the command fail.
    EXPECT_NE(all.out.find("skipped layer 2 (empty)"), std::string::npos) << all.out;
    EXPECT_EQ(ReadPng(out + "/layered32-layer1.png").width, 12u);
    const ToolRun sheet = RunTool({"sheet", SamplePath("layered16.imb"), "-o", folder.File("sheet.png")});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    // One thumbnail more than the three layers, so the empty layer is not dropped here as it is by
    // convert.
    EXPECT_NE(sheet.out.find("4 thumbnails"), std::string::npos) << sheet.out;
}

}  // namespace
