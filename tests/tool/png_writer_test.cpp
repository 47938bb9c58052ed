// The tool's PNG writer, read back (through libpng where the build has it) at every colour type and
// depth, across band boundaries, levels and worker counts; natively also against libpng's own output.
#include <gtest/gtest.h>

#include <stdexcept>

#include "hostapp/tool/png_writer.h"
#include "hostapp/tool/png_zlib_bands.h"
#include "tests/tool/png_reading.h"

#if !defined(_WIN32)
#include "tests/tool/libpng_writer.h"
#include "tests/tool/png_image_data.h"
#endif

namespace {

using hostapp::PngColour;
using hostapp::PngCompression;
using hostapp::PngImage;

// A gradient with noise, so that rows choose different filters; palette indices stay below 200.
PngImage Pattern(PngColour colour, std::uint8_t depth, std::uint32_t width, std::uint32_t height) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.colour = colour;
    image.bitDepth = depth;
    if (colour == PngColour::Palette) {
        // Red is the index and green its complement, so the 200 entries all differ.
        for (int j = 0; j < 200; ++j) image.palette.insert(image.palette.end(), {std::uint8_t(j), std::uint8_t(255 - j), 7});
    }
    // RowBytes is asked of the image itself, so the size, colour and depth have to be set before
    // this.
    image.rows.resize(image.RowBytes() * height);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < image.rows.size(); ++i) {
        // Unsigned arithmetic wraps, and the start value is fixed, so the same arguments give the
        // same image on every run.
        noise = noise * 1103515245u + 12345u;
        const std::size_t row = i / image.RowBytes();
        const std::size_t column = i % image.RowBytes();
        // The gradient rises by 1 per byte and 3 per row, and the top four bits of the noise add 0
        // to 15.
        const std::uint32_t value = static_cast<std::uint32_t>(column + 3 * row) + (noise >> 28);
        // Column 199 of row 2 with noise 5 gives 210, which becomes index 10 in a palette image
        // and stays 210 in the others. Above 255 the cast keeps the low byte.
        image.rows[i] = static_cast<std::uint8_t>(colour == PngColour::Palette ? value % 200 : value);
    }
    return image;
}

// Taller than `bands` bands of the writer by `extraRows`.
PngImage Banded(PngColour colour, std::uint8_t depth, std::uint32_t width, std::uint32_t bands,
                std::uint32_t extraRows) {
    // The band height is asked of an image one row high, which relies on it not depending on the
    // height. If a band held 10 rows, 2 bands and 1 extra row would make 21.
    const std::uint32_t rowsPerBand = hostapp::RowsPerBand(Pattern(colour, depth, width, 1));
    return Pattern(colour, depth, width, bands * rowsPerBand + extraRows);
}

// The name becomes part of a test name, so it must be unique and made of letters, digits and
// underscores.
struct WriterCase {
    const char* name;
    PngImage image;
};

const WriterCase kCases[] = {
    {"Grey1", Pattern(PngColour::Grey, 1, 16, 5)},
    {"Grey8", Pattern(PngColour::Grey, 8, 9, 4)},
    {"GreyAlpha8", Pattern(PngColour::GreyAlpha, 8, 7, 3)},
    {"Rgb8", Pattern(PngColour::Rgb, 8, 5, 6)},
    {"Rgba8", Pattern(PngColour::Rgba, 8, 4, 4)},
    {"Rgb16", Pattern(PngColour::Rgb, 16, 3, 2)},
    {"Rgba16", Pattern(PngColour::Rgba, 16, 3, 3)},
    {"Palette", Pattern(PngColour::Palette, 8, 11, 3)},
    {"OnePixel", Pattern(PngColour::Rgb, 8, 1, 1)},
    {"OneRow", Pattern(PngColour::Rgb, 8, 300, 1)},
    // A row longer than a band: every band is one row.
    {"RowsLongerThanABand", Pattern(PngColour::Rgba, 16, 40000, 3)},
    {"ExactlyTwoBands", Banded(PngColour::Rgb, 8, 100, 2, 0)},
    {"TwoBandsAndARow", Banded(PngColour::Rgb, 8, 100, 2, 1)},
    {"BandsAndAHalfRgb16", Banded(PngColour::Rgb, 16, 70, 2, 150)},
    {"BandsAndAHalfPalette", Banded(PngColour::Palette, 8, 333, 3, 200)},
    {"BandsAndAHalfGreyAlpha", Banded(PngColour::GreyAlpha, 8, 250, 2, 101)},
    {"BandsOfGrey1", Banded(PngColour::Grey, 1, 1000, 2, 7)},
};

// Named for the same reason as a WriterCase: the two names are joined into the test name.
struct Setting {
    const char* name;
    PngCompression compression;
};

// Failures name the case, not its bytes.
void PrintTo(const WriterCase& c, std::ostream* out) { *out << c.name; }
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type.
void PrintTo(const Setting& s, std::ostream* out) { *out << s.name; }

// The first number is the level, the second the worker count. Empty braces leave both to the
// defaults of PngCompression.
const Setting kSettings[] = {
    {"Default", {}},
    {"FastOnOneWorker", {hostapp::kPngLevelFast, 1}},
    {"SmallOnThreeWorkers", {hostapp::kPngLevelSmall, 3}},
};

// Combine pairs every image with every setting: 17 images and 3 settings make 51 tests.
class PngWriter : public ::testing::TestWithParam<std::tuple<WriterCase, Setting>> {};

TEST_P(PngWriter, ReadsBackAsWritten) {
    const PngImage& image = std::get<0>(GetParam()).image;
    const ReadPngImage back = ReadPngBytes(hostapp::EncodePng(image, std::get<1>(GetParam()).compression));
    // Stops here on an error, since the other fields of a refused file say nothing about the
    // writer.
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    // Holds only while the enumerators of PngColour have PNG's own colour type numbers.
    EXPECT_EQ(back.colourType, static_cast<int>(image.colour));
    EXPECT_EQ(back.bitDepth, image.bitDepth);
    EXPECT_EQ(back.palette, image.palette);
    // Compared inside EXPECT_TRUE, so a failure says only that the rows differ and prints none of
    // their bytes.
    EXPECT_TRUE(back.rows == image.rows);
}

INSTANTIATE_TEST_SUITE_P(Images, PngWriter, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kSettings)),
                         [](const ::testing::TestParamInfo<PngWriter::ParamType>& p) {
                             // Gives names such as Grey1_Default.
                             return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

// The file made by one worker is the reference. Five bands and 33 rows give several workers
// something to share, and a count of 0 must also be accepted and yield the same bytes.
TEST(PngWriterBands, TheFileDoesNotDependOnTheWorkerCount) {
    const PngImage image = Banded(PngColour::Rgba, 8, 120, 5, 33);
    const std::vector<std::uint8_t> alone = hostapp::EncodePng(image, {hostapp::kPngLevelDefault, 1});
    for (const unsigned workers : {2u, 7u, 0u}) {
        EXPECT_TRUE(hostapp::EncodePng(image, {hostapp::kPngLevelDefault, workers}) == alone) << workers;
    }
}

// Each image starts as a valid 2 x 2 one and breaks a single rule, so a missing check cannot hide
// behind another. The short one has 11 bytes of rows where 2 x 2 RGB needs 12.
TEST(PngWriterRefusals, ImagesPngCannotHoldAndLevelsZlibHasNot) {
    PngImage noPixels = Pattern(PngColour::Rgb, 8, 2, 2);
    noPixels.width = 0;
    PngImage palette16 = Pattern(PngColour::Palette, 8, 2, 2);
    palette16.bitDepth = 16;
    PngImage shortRows = Pattern(PngColour::Rgb, 8, 2, 2);
    shortRows.rows.pop_back();
    PngImage emptyPalette = Pattern(PngColour::Palette, 8, 2, 2);
    emptyPalette.palette.clear();
    for (const PngImage& image : {noPixels, palette16, shortRows, emptyPalette}) {
        EXPECT_THROW(hostapp::EncodePng(image), std::invalid_argument);
    }
    // Just outside 1 to 9 on either side. zlib itself takes level 0 as storing without
    // compression, but the writer has to refuse it.
    for (const int level : {0, 10}) {
        EXPECT_THROW(hostapp::EncodePng(Pattern(PngColour::Rgb, 8, 2, 2), {level, 1}), std::invalid_argument) << level;
    }
}

#if !defined(_WIN32)
// libpng's default choice of filters is the writer's: the inflated image data is the same, byte
// for byte, and the file is no more than a few per cent larger for all its bands.
TEST(PngWriterAgainstLibpng, SameFiltersAndNearlyTheSameSize) {
    for (const PngImage& image : {Banded(PngColour::Rgb, 8, 400, 6, 17), Banded(PngColour::Rgba, 16, 90, 3, 5),
                                  Banded(PngColour::GreyAlpha, 8, 500, 2, 9), Banded(PngColour::Palette, 8, 640, 2, 3)}) {
        const std::vector<std::uint8_t> ours = hostapp::EncodePng(image);
        const std::vector<std::uint8_t> theirs = EncodePngWithLibpng(image);
        const PngImageData ourData = ReadPngImageData(ours);
        const PngImageData theirData = ReadPngImageData(theirs);
        ASSERT_EQ(ourData.error, "");
        ASSERT_EQ(theirData.error, "");
        // The filter type bytes are part of this data, so equality also shows that both writers
        // chose the same filter for each row.
        EXPECT_TRUE(ourData.filtered == theirData.filtered) << static_cast<int>(image.colour);
        // Only an upper limit: against 100,000 bytes from libpng, up to 103,000 pass, and a
        // smaller file is welcome.
        EXPECT_LE(static_cast<double>(ours.size()), 1.03 * static_cast<double>(theirs.size()))
            << static_cast<int>(image.colour);
    }
}
#endif

}  // namespace
