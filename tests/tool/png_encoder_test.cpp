// Both PNG encoders, read back through libpng: every colour type and depth the tool writes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "hostapp/tool/png_writer.h"
#include "tests/tool/png_reading.h"

namespace {

using hostapp::PngColour;
using hostapp::PngImage;

// Builds an image whose bytes follow from their position alone, so a shifted or swapped byte is
// likely to show in a comparison.
PngImage Pattern(PngColour colour, std::uint8_t depth, std::uint32_t width, std::uint32_t height) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.colour = colour;
    image.bitDepth = depth;
    if (colour == PngColour::Palette) {
        // 200 entries of three bytes each, 600 bytes in all.
        for (int j = 0; j < 200; ++j) image.palette.insert(image.palette.end(), {std::uint8_t(j), std::uint8_t(255 - j), 7});
    }
    // RowBytes works from the image's own fields, so they are set before this.
    image.rows.resize(image.RowBytes() * height);
    for (std::size_t i = 0; i < image.rows.size(); ++i) {
        // Palette indices stay below 200, the number of entries. Elsewhere i / 13 breaks the
        // regular step of 7: byte 13 is 92, not 91.
        image.rows[i] = static_cast<std::uint8_t>(colour == PngColour::Palette ? i % 200 : i * 7 + i / 13);
    }
    return image;
}

struct EncoderCase {
    const char* name;
    PngImage image;
};

// The names become part of the test names, so they hold only letters and digits. Grey1 is 16
// pixels wide, which fills two whole bytes and leaves no padding bits to compare. LargeRgba has
// 300 * 4 * 130 = 156000 bytes of pixels.
const EncoderCase kCases[] = {
    {"Grey1", Pattern(PngColour::Grey, 1, 16, 5)},
    {"Grey8", Pattern(PngColour::Grey, 8, 9, 4)},
    {"GreyAlpha8", Pattern(PngColour::GreyAlpha, 8, 7, 3)},
    {"Rgb8", Pattern(PngColour::Rgb, 8, 5, 6)},
    {"Rgba8", Pattern(PngColour::Rgba, 8, 4, 4)},
    {"Rgb16", Pattern(PngColour::Rgb, 16, 3, 2)},
    {"Rgba16", Pattern(PngColour::Rgba, 16, 3, 3)},
    {"Palette", Pattern(PngColour::Palette, 8, 11, 3)},
    // More than one stored deflate block of 65535 bytes.
    {"LargeRgba", Pattern(PngColour::Rgba, 8, 300, 130)},
};

class PngEncoders : public ::testing::TestWithParam<EncoderCase> {};

void ExpectReadsBack(const std::vector<std::uint8_t>& bytes, const PngImage& image) {
    const ReadPngImage back = ReadPngBytes(bytes);
    // A failed read leaves this helper at once, since the other fields would then only add noise.
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.colourType, static_cast<int>(image.colour));
    EXPECT_EQ(back.bitDepth, image.bitDepth);
    EXPECT_EQ(back.palette, image.palette);
    EXPECT_EQ(back.rows, image.rows);
}

// Compares the decoded images, not the files, so the two encoders are free to compress
// differently.
TEST_P(PngEncoders, LibpngReadsBackWhatEachWrote) {
    ExpectReadsBack(hostapp::EncodePng(GetParam().image), GetParam().image);
    ExpectReadsBack(hostapp::EncodeStoredPng(GetParam().image), GetParam().image);
}

INSTANTIATE_TEST_SUITE_P(Images, PngEncoders, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EncoderCase>& p) { return p.param.name; });

// Each image starts out valid and has one property broken, so that a refusal can be traced to it.
// Both encoders must refuse all four with the same exception type.
TEST(PngEncoders, RefuseImagesPngCannotHold) {
    PngImage noPixels = Pattern(PngColour::Rgb, 8, 2, 2);
    noPixels.width = 0;
    PngImage palette16 = Pattern(PngColour::Palette, 8, 2, 2);
    palette16.bitDepth = 16;
    PngImage shortRows = Pattern(PngColour::Rgb, 8, 2, 2);
    // One byte less than the height times RowBytes.
    shortRows.rows.pop_back();
    PngImage emptyPalette = Pattern(PngColour::Palette, 8, 2, 2);
    emptyPalette.palette.clear();
    for (const PngImage& image : {noPixels, palette16, shortRows, emptyPalette}) {
        EXPECT_THROW(hostapp::EncodePng(image), std::invalid_argument);
        EXPECT_THROW(hostapp::EncodeStoredPng(image), std::invalid_argument);
    }
}

}  // namespace
