// The composite image of every colour mode and depth, imported into a sink of each target kind.
#include <optional>
#include <utility>

#include "tests/e2e/import_fixture.h"
#include "tests/e2e/source_documents.h"

namespace e2e {
namespace {

using docwriter::BitmapMode;
using docwriter::CmykMode;
using docwriter::DuotoneMode;
using docwriter::GreyMode;
using docwriter::IndexedMode;
using docwriter::LabMode;
using docwriter::RgbMode;

// Raw rows, packed rows, and rows stored raw behind a byte-count table.
constexpr std::uint16_t kCompressions[] = {docwriter::Raw, docwriter::Packed, 2};

// One stored image, what the sink asks for, and what must arrive. The name goes only into the
// failure trace, so unlike a GoogleTest parameter name it may hold spaces and colons.
struct CompositeCase {
    const char* name;
    std::uint16_t mode;
    std::uint16_t depth;
    // Counts the colour channels together with any further ones: 5 in RGB mode means three colours
    // and two more.
    std::int16_t channels;
    std::optional<std::int32_t> target;  // none: the sink keeps the kind it is offered
    // The pixel kind and the samples per pixel. The samples may be fewer than the stored channels,
    // as when RGB 16 with 5 channels becomes RGBA of 4 samples.
    Delivered delivered;
};

// A target that cannot be served is no error: the import still succeeds and delivers the kind it
// offered, as for RGB 8 asked for RGBA, for 99 or for a negative kind. Kept as offered, RGB with
// two further channels delivers 5 samples as RGBA, while a conversion delivers exactly the samples
// of its target. Entries without a target are also run with long rows, so a new one has to hold at
// 300 columns and at a single pixel too.
const CompositeCase kCases[] = {
    {"bitmap kept as bits", BitmapMode, 1, 1, kPixelKindBitmap, {kPixelKindBitmap, 1}},
    {"bitmap as offered: two-colour indexed", BitmapMode, 1, 1, std::nullopt, {kPixelKindIndexed, 1}},
    {"bitmap to RGB: black and white", BitmapMode, 1, 1, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"grey 8", GreyMode, 8, 1, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey 8 to RGB", GreyMode, 8, 1, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"grey 16: high bytes", GreyMode, 16, 1, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey 16 to RGB", GreyMode, 16, 1, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"grey 1: two-entry ramp", GreyMode, 1, 1, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey 1 to RGB", GreyMode, 1, 1, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"grey with a second channel as offered: dropped", GreyMode, 8, 2, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey with a second channel kept", GreyMode, 8, 2, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 2}},
    {"grey with a second channel to RGBA", GreyMode, 8, 2, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"grey with two further channels kept", GreyMode, 8, 3, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 3}},
    {"grey 16 with a second channel to RGBA", GreyMode, 16, 2, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"grey 16 with a second channel kept", GreyMode, 16, 2, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 2}},
    {"grey 2 with a second channel kept: amounts span 0 to 255", GreyMode, 2, 2, kPixelKindIndexedAlpha,
     {kPixelKindIndexedAlpha, 2}},
    {"grey 6 with a second channel to RGBA", GreyMode, 6, 2, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"duotone 8", DuotoneMode, 8, 1, std::nullopt, {kPixelKindIndexed, 1}},
    {"duotone 8 to RGB", DuotoneMode, 8, 1, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"duotone 16 to RGB", DuotoneMode, 16, 1, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"indexed with its table", IndexedMode, 8, 1, std::nullopt, {kPixelKindIndexed, 1}},
    {"indexed to RGB", IndexedMode, 8, 1, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"indexed with a second channel kept", IndexedMode, 8, 2, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 2}},
    {"indexed with a second channel to RGB", IndexedMode, 8, 2, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"indexed with a second channel to RGBA", IndexedMode, 8, 2, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"RGB 8", RgbMode, 8, 3, std::nullopt, {kPixelKindRGB, 3}},
    {"RGB 8 asked for RGBA: kept as offered", RgbMode, 8, 3, kPixelKindRGBA, {kPixelKindRGB, 3}},
    {"RGB 8 with alpha", RgbMode, 8, 4, std::nullopt, {kPixelKindRGBA, 4}},
    {"RGB 8 with alpha to RGB", RgbMode, 8, 4, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB 8 with two further channels", RgbMode, 8, 5, std::nullopt, {kPixelKindRGBA, 5}},
    {"RGB 16 kept", RgbMode, 16, 3, std::nullopt, {kPixelKindRGB16, 3}},
    {"RGB 16 to RGB 8", RgbMode, 16, 3, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB 16 with alpha kept", RgbMode, 16, 4, std::nullopt, {kPixelKindRGB16, 4}},
    {"RGB 16 with alpha to RGBA 8", RgbMode, 16, 4, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"RGB 16 with alpha to RGB 8", RgbMode, 16, 4, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB 16 with two further channels to RGBA 8", RgbMode, 16, 5, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"RGB 8 asked for a kind that does not exist", RgbMode, 8, 3, 99, {kPixelKindRGB, 3}},
    {"RGB 8 asked for RGB 16", RgbMode, 8, 3, kPixelKindRGB16, {kPixelKindRGB, 3}},
    {"grey asked for CMYK", GreyMode, 8, 1, kPixelKindCMYK, {kPixelKindIndexed, 1}},
    {"bitmap asked for RGBA: kept as bits", BitmapMode, 1, 1, kPixelKindRGBA, {kPixelKindBitmap, 1}},
    {"CMYK asked for a negative kind", CmykMode, 8, 4, -1, {kPixelKindCMYK, 4}},
    {"CMYK: inks", CmykMode, 8, 4, std::nullopt, {kPixelKindCMYK, 4}},
    {"CMYK to RGB", CmykMode, 8, 4, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"CMYK to RGBA: opaque", CmykMode, 8, 4, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"CMYK of 5 channels", CmykMode, 8, 5, std::nullopt, {kPixelKindCMYK, 5}},
    {"CMYK of 5 channels to RGB", CmykMode, 8, 5, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"CMYK of 5 channels to RGBA", CmykMode, 8, 5, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"CMYK 16", CmykMode, 16, 4, std::nullopt, {kPixelKindCMYK, 4}},
    {"CMYK 16 of 5 channels", CmykMode, 16, 5, std::nullopt, {kPixelKindCMYK, 5}},
    {"CMYK 16 of 5 channels to RGB", CmykMode, 16, 5, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"CMYK 16 of 5 channels to RGBA", CmykMode, 16, 5, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    // Light levels become bytes: colours through the sRGB curve, further channels as they are.
    {"grey 32", GreyMode, 32, 1, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey 32 to RGB", GreyMode, 32, 1, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"grey 32 with a second channel kept", GreyMode, 32, 2, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 2}},
    {"grey 32 with a second channel to RGBA", GreyMode, 32, 2, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"duotone 32", DuotoneMode, 32, 1, std::nullopt, {kPixelKindIndexed, 1}},
    {"RGB 32", RgbMode, 32, 3, std::nullopt, {kPixelKindRGB, 3}},
    {"RGB 32 asked for RGB 16: bytes as offered", RgbMode, 32, 3, kPixelKindRGB16, {kPixelKindRGB, 3}},
    {"RGB 32 with alpha", RgbMode, 32, 4, std::nullopt, {kPixelKindRGBA, 4}},
    {"RGB 32 with alpha to RGB", RgbMode, 32, 4, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB 32 with two further channels", RgbMode, 32, 5, std::nullopt, {kPixelKindRGBA, 5}},
    // Lab is delivered as sRGB, offered and converted as RGB of 8 bits.
    {"Lab 8", LabMode, 8, 3, std::nullopt, {kPixelKindRGB, 3}},
    {"Lab 8 asked for RGBA: kept as offered", LabMode, 8, 3, kPixelKindRGBA, {kPixelKindRGB, 3}},
    {"Lab 8 asked for indexed: kept as offered", LabMode, 8, 3, kPixelKindIndexed, {kPixelKindRGB, 3}},
    {"Lab 8 with alpha", LabMode, 8, 4, std::nullopt, {kPixelKindRGBA, 4}},
    {"Lab 8 with alpha to RGB", LabMode, 8, 4, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"Lab 8 with two further channels", LabMode, 8, 5, std::nullopt, {kPixelKindRGBA, 5}},
    {"Lab 16", LabMode, 16, 3, std::nullopt, {kPixelKindRGB, 3}},
    {"Lab 16 asked for RGB 16: 8 bits as offered", LabMode, 16, 3, kPixelKindRGB16, {kPixelKindRGB, 3}},
    {"Lab 16 with alpha", LabMode, 16, 4, std::nullopt, {kPixelKindRGBA, 4}},
    {"Lab 16 with alpha to RGB", LabMode, 16, 4, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"Lab 16 with two further channels", LabMode, 16, 5, std::nullopt, {kPixelKindRGBA, 5}},
};

class CompositeImport : public ImportTest {
protected:
    void ExpectCase(const CompositeCase& c, std::uint32_t columns, std::uint32_t rows) {
        // Built once for the three compressions, so they are all measured against the same
        // reference pixels.
        const Source source = CompositeSource(c.mode, c.depth, columns, rows, c.channels);
        for (const std::uint16_t compression : kCompressions) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << columns << " x " << rows << ", compression "
                                            << compression);
            // No layer is named, which selects the composite. ExpectDelivered imports twice with
            // different block fills, so one case makes 3 x 2 = 6 imports.
            ExpectDelivered(CompositeDocument(source, compression).bytes(), std::nullopt, source, c.target,
                            c.delivered);
        }
    }
};

TEST_F(CompositeImport, EveryModeAndDepthToEachTarget) {
    // Thirteen columns are not a multiple of 8, so a row of 1-bit samples ends inside its second
    // byte, with 5 bits used and 3 spare.
    for (const CompositeCase& c : kCases) ExpectCase(c, 13, 5);
}

TEST_F(CompositeImport, RowsLongerThanOneRun) {
    // 300 columns: repeat runs of 129 and literal runs of 128 bytes, and runs cut at the row's end.
    for (const CompositeCase& c : kCases) {
        // Only the cases without a target run here, as the runs depend on the stored bytes and not
        // on the kind delivered. A channel's row is 300 bytes at 8 bits, 600 at 16 and 1200 at 32,
        // so a literal stretch has to be split: 300 is 128 + 128 + 44. A 1-bit row is just 38
        // bytes and stays within one run.
        if (c.target == std::nullopt) ExpectCase(c, 300, 3);
    }
}

TEST_F(CompositeImport, GreyRampsOfDepthsTwoToSeven) {
    // Depths 1 and 8 are in kCases; these are the ones between. Six depths, two modes and two
    // targets make 24 cases, with duotone expected to arrive in the same kinds as grey.
    for (std::uint16_t depth = 2; depth <= 7; ++depth) {
        for (const std::uint16_t mode : {GreyMode, DuotoneMode}) {
            ExpectCase({"ramp", mode, depth, 1, std::nullopt, {kPixelKindIndexed, 1}}, 11, 4);
            ExpectCase({"ramp to RGB", mode, depth, 1, kPixelKindRGB, {kPixelKindRGB, 3}}, 11, 4);
        }
    }
}

TEST_F(CompositeImport, MoreRowsThanASigned16BitCounterHolds) {
    // Held in a signed 16-bit counter, 40000 would turn into -25536 and a loop over the rows would
    // not run. Two columns keep the image at 80,000 bytes.
    ExpectCase({"grey", GreyMode, 8, 1, std::nullopt, {kPixelKindIndexed, 1}}, 2, 40000);
}

TEST_F(CompositeImport, RawRowsLongerThanAByteCountCanSay) {
    // A two-byte count ends at 65,535, below the 80,000 bytes of this row. ExpectCase would also
    // write the forms with a byte-count table, so the raw document is built and checked directly.
    const Source source = CompositeSource(GreyMode, 16, 40000, 2, 1);  // 80,000 bytes a row
    ExpectDelivered(CompositeDocument(source, docwriter::Raw).bytes(), std::nullopt, source, std::nullopt,
                    {kPixelKindIndexed, 1});
}

// Readers share the module's one document stream; imports on two readers in turn keep to their own.
TEST_F(CompositeImport, TwoReadersImportInTurn) {
    // The two sources differ in mode, size and channel count, so rows or settings taken from the
    // wrong document show up in the comparison.
    const Source cmyk = CompositeSource(CmykMode, 8, 7, 3, 5);
    const Source indexed = CompositeSource(IndexedMode, 8, 5, 4, 1);
    IZelReader* readers[2] = {Create<IZelReader>(zel_id::kReader), Create<IZelReader>(zel_id::kReader)};
    const docwriter::Bytes documents[2] = {CompositeDocument(cmyk, docwriter::Packed).bytes(),
                                           CompositeDocument(indexed, docwriter::Raw).bytes()};
    // Both readers have their document before the first import starts. Reader 0 thus begins when
    // the shared stream was last touched for reader 1, and has to return to its own document.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(readers[i], nullptr);
        ASSERT_EQ(SetDocument(readers[i], documents[i]), 0);
    }
    // The readers alternate, and their targets change from turn to turn. Reader 0 delivers RGBA,
    // then all 5 samples as offered, then RGB, so neither a target nor a converted result may
    // carry over from an earlier import.
    const struct {
        int reader;
        std::optional<std::int32_t> target;
        // A reference is enough, since cmyk and indexed live until the end of the test.
        const Source& source;
        Delivered delivered;
    } imports[] = {
        {0, kPixelKindRGBA, cmyk, {kPixelKindRGBA, 4}},
        {1, std::nullopt, indexed, {kPixelKindIndexed, 1}},
        {0, std::nullopt, cmyk, {kPixelKindCMYK, 5}},
        {1, kPixelKindRGB, indexed, {kPixelKindRGB, 3}},
        {0, kPixelKindRGB, cmyk, {kPixelKindRGB, 3}},
    };
    for (const auto& import : imports) {
        SCOPED_TRACE(testing::Message() << "reader " << import.reader);
        // ExpectImport leaves the reader alive, which is what lets the same one be used again two
        // turns later.
        ExpectImport(readers[import.reader], import.target, import.source, import.delivered);
    }
    for (IZelReader* reader : readers) reader->Release();
}

// The image is decoded into one block through row buffers taken once per channel, whatever its height.
TEST_F(CompositeImport, HostMemoryRequestsDoNotGrowWithTheRows) {
    // Imports an image of the given height and returns how many blocks and allocations the host
    // was asked for in that time. The width, mode and channel count stay fixed, so the height is
    // the only thing that can change the result.
    auto requestsFor = [this](std::uint32_t rows) {
        const Source source = CompositeSource(RgbMode, 8, 40, rows, 4);
        // The host's counters run on from one import to the next, so the request count of a single
        // import is the difference between two readings.
        const std::int64_t blocksBefore = host.Counts().blocksRequested;
        const std::int64_t allocationsBefore = host.Counts().allocationsRequested;
        EXPECT_EQ(Import(CompositeDocument(source, docwriter::Packed).bytes(), std::nullopt, std::nullopt).result, 0);
        return std::pair(host.Counts().blocksRequested - blocksBefore,
                         host.Counts().allocationsRequested - allocationsBefore);
    };
    // A request made once per row would add 396 to the second pair. Comparing the pairs needs no
    // fixed number, so a change in the constant part does not break the test.
    EXPECT_EQ(requestsFor(4), requestsFor(400));
}

TEST_F(CompositeImport, ImageOfOneColumnAndOneRow) {
    // Every case runs here, converted ones included. One pixel is the smallest image with any
    // data: a 1-bit row is one byte with seven bits unused, and a packed row has a single byte to
    // store.
    for (const CompositeCase& c : kCases) ExpectCase(c, 1, 1);
}

}  // namespace
}  // namespace e2e
