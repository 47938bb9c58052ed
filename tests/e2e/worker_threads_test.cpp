// Large images decoded on worker threads deliver what the calling thread alone delivers, byte for
// byte and result for result, damaged documents included.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/param_name.h"
#include "tests/common/processor_pinning.h"
#include "tests/e2e/import_fixture.h"
#include "tests/e2e/source_documents.h"

namespace e2e {
namespace {

using docwriter::Bytes;

// Images of a few megabytes: large enough for the worker threads.
constexpr std::uint32_t kColumns = 1400;
// With 1400 columns, 8-bit RGB comes to 3,360,000 bytes. The cases that cut or alter a composite
// row name rows below 800, so a smaller height has to keep those rows.
constexpr std::uint32_t kRows = 800;
// The order is top, left, bottom, right: 1000 rows by 900 columns here, and 1100 by 1400 for the
// zip layers.
constexpr docwriter::Rect kLayerBounds = {5, 7, 1005, 907};
// Zip streams need memory of their own up front: their layers are larger.
constexpr docwriter::Rect kZipLayerBounds = {5, 7, 1105, 1407};

// One import together with the highest block use seen during it, so that two runs can be compared
// in both.
struct MeasuredImport {
    Imported imported;
    std::int64_t peakBlockBytes = 0;
};

// The document is a function, so its megabytes are built when the test runs and not while the
// cases are being listed.
struct ThreadCase {
    std::string name;
    std::function<Bytes()> document;
    // Empty for the composite; 1 for the layer that LayerDocument builds after its small first
    // one.
    std::optional<std::int32_t> layer;
    std::optional<std::int32_t> target;
    bool damaged;  // the import fails, or delivers what the undamaged parts hold
    bool threaded = true;  // false where the image is left to the calling thread before any band is read
};

Bytes Composite(std::uint16_t mode, std::uint16_t depth, std::int16_t channels, std::uint16_t compression,
                std::uint16_t version = 1) {
    return CompositeDocument(CompositeSource(mode, depth, kColumns, kRows, channels), compression).version(version).bytes();
}

// A composite of straight colour matted with white over its alpha, with a negated layer count.
docwriter::Written Matted(std::uint16_t mode, std::uint16_t depth, std::int16_t channels, std::uint16_t compression) {
    // The channel count must exceed the colours by at least one, 4 for RGB or 2 for greyscale, as
    // the edges go into the channel after them.
    const Source straight = WithAlphaEdges(CompositeSource(mode, depth, kColumns, kRows, channels));
    // The matted source is dropped: these tests compare two imports with each other and need no
    // reference pixels.
    return MattedComposite(straight, compression).document.write();
}

// The channels are stored in a fixed order: 0 is the transparency, 1 to 3 the colours and 4 the
// mask. The cases that cut or damage a channel count on these positions. The mode must have three
// colours, as RGB and Lab do. The result carries the layout next to the bytes, so those cases can
// find their offsets.
docwriter::Written MaskedLayer(std::uint16_t compression, docwriter::Rect maskRect, bool relative, bool inverted,
                               std::uint16_t depth = 8, std::uint16_t mode = docwriter::RgbMode,
                               std::uint16_t version = 1) {
    SourceMask mask{maskRect, 90, relative, false, inverted};
    // Both kinds of zip stream get the larger bounds.
    const bool zip = compression == docwriter::Zip || compression == docwriter::ZipPredicted;
    const Source source = LayerSource(mode, depth, zip ? kZipLayerBounds : kLayerBounds, {-1, 0, 1, 2, -2}, mask);
    // 8-bit layers stay in the layer info; 16-bit and 32-bit ones go into the layer block of their
    // depth.
    const LayerPlace place = depth == 8 ? LayerPlace::Info : LayerPlace::Block;
    return LayerDocument(source, false, {compression}, place).version(version).write();
}

// The zip stream of channel `channel` of the masked layer, with one byte flipped `at` bytes into it.
Bytes DamagedStream(std::uint16_t compression, std::size_t channel, std::size_t at) {
    docwriter::Written written = MaskedLayer(compression, {-20, 100, 400, 1000}, false, false, 16);
    // The 2 steps over the compression word in front of the stream. XOR with a value other than 0
    // always changes the byte.
    written.bytes.at(written.layout.layers.at(1).channels.at(channel).start + 2 + at) ^= 0x55;
    return written.bytes;
}

// A bitmap whose bits alone fill a few megabytes, of stripes that pack into runs of both kinds.
Bytes BitsBitmap() {
    constexpr std::uint32_t kWidth = 5600;
    constexpr std::uint32_t kHeight = 4600;
    // One byte per pixel here, 25,760,000 in all; as bits a row takes 700 bytes and the image
    // 3,220,000.
    Bytes samples(std::size_t{kWidth} * kHeight);
    // Stripes seven pixels wide. As 5600 is a multiple of 14, i / 7 alone would make every row the
    // same; i / 5000 swaps the stripes every 5000 samples, so rows differ.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>((i / 7 + i / 5000) & 1);
    docwriter::Document doc = docwriter::Bitmap(kWidth, kHeight);
    doc.composite.planes = {docwriter::Plane(std::move(samples))};
    doc.composite.compression = docwriter::Packed;
    return doc.bytes();
}

// The composite of an RGB document cut inside its `plane`-th plane, `rows` rows into it.
Bytes CutInPlane(std::uint16_t compression, std::size_t plane, std::size_t row) {
    const docwriter::Written written =
        CompositeDocument(CompositeSource(docwriter::RgbMode, 8, kColumns, kRows, 3), compression).write();
    // The added 1 keeps the first byte of the row, so the document ends inside the row and not
    // between two rows.
    return docwriter::Truncate(written.bytes, written.layout.compositePlanes.at(plane).row.at(row) + 1);
}

// Packed rows whose byte counts say more, or less, than their runs hold; `rows` of them.
Bytes LyingCounts(std::uint32_t count, std::uint16_t version = 1, std::size_t rows = 10) {
    docwriter::Document doc =
        CompositeDocument(CompositeSource(docwriter::RgbMode, 8, kColumns, kRows, 3), docwriter::Packed);
    // By default rows 100 to 109 of the second plane. A count above 65535 needs the large version,
    // whose counts take 4 bytes.
    for (std::size_t row = 100; row < 100 + rows; ++row) doc.composite.counts[{1, row}] = count;
    return doc.version(version).bytes();
}

std::vector<ThreadCase> Cases() {
    using docwriter::Packed;
    using docwriter::Raw;
    // Unless a case says otherwise it expects the threads to take part. The composites and layers
    // cover the ways pixels are converted, and the damaged ones stop the data at different stages:
    // in the table, in a colour plane, in the alpha, in the mask or inside a zip stream.
    return {
        {"raw RGB", [] { return Composite(docwriter::RgbMode, 8, 3, Raw); }, std::nullopt, std::nullopt, false},
        {"packed RGB with a further channel, as RGB",
         [] { return Composite(docwriter::RgbMode, 8, 4, Packed); }, std::nullopt, kPixelKindRGB, false},
        {"CMYK of five channels as RGB with alpha",
         [] { return Composite(docwriter::CmykMode, 8, 5, Packed); }, std::nullopt, kPixelKindRGBA, false},
        {"16-bit RGB kept", [] { return Composite(docwriter::RgbMode, 16, 3, Packed); }, std::nullopt,
         kPixelKindRGB16, false},
        {"16-bit RGB as 8-bit", [] { return Composite(docwriter::RgbMode, 16, 3, Raw); }, std::nullopt,
         kPixelKindRGB, false},
        {"32-bit greyscale with alpha", [] { return Composite(docwriter::GreyMode, 32, 2, Raw); }, std::nullopt,
         kPixelKindRGBA, false},
        {"matted RGB with alpha", [] { return Matted(docwriter::RgbMode, 8, 4, Raw).bytes; }, std::nullopt,
         std::nullopt, false},
        {"matted 16-bit RGB with alpha as 8-bit",
         [] { return Matted(docwriter::RgbMode, 16, 4, Packed).bytes; }, std::nullopt, kPixelKindRGBA, false},
        {"matted 16-bit greyscale kept with alpha and a further channel",
         [] { return Matted(docwriter::GreyMode, 16, 3, Raw).bytes; }, std::nullopt, kPixelKindIndexedAlpha, false},
        {"matted greyscale as RGB with alpha",
         [] { return Matted(docwriter::GreyMode, 8, 2, Packed).bytes; }, std::nullopt, kPixelKindRGBA, false},
        {"matted composite cut in its transparency",
         [] {
             const docwriter::Written written = Matted(docwriter::RgbMode, 8, 4, Packed);
             // Plane 3 is the alpha. The colours are whole, but the alpha they are matted with
             // ends after rows 0 to 299.
             return docwriter::Truncate(written.bytes, written.layout.compositePlanes.at(3).row.at(300));
         },
         std::nullopt, std::nullopt, true},
        {"indexed as RGB", [] { return Composite(docwriter::IndexedMode, 8, 1, Packed); }, std::nullopt,
         kPixelKindRGB, false},
        {"bitmap as its bits", BitsBitmap, std::nullopt, kPixelKindBitmap, false},
        {"bitmap as RGB", [] { return Composite(docwriter::BitmapMode, 1, 1, Raw); }, std::nullopt, kPixelKindRGB,
         false},
        {"layer with an inverted mask sticking out of it",
         [] { return MaskedLayer(Packed, {-20, 100, 400, 1000}, false, true).bytes; }, 1, std::nullopt, false},
        {"layer with a relative raw mask inside it",
         [] { return MaskedLayer(Raw, {30, 40, 500, 600}, true, false).bytes; }, 1, std::nullopt, false},
        {"layer with a mask wholly above it",
         [] { return MaskedLayer(Packed, {-300, 0, -10, 900}, false, false).bytes; }, 1, std::nullopt, false},
        {"16-bit layer of predicted zip streams, to 8 bits",
         [] { return MaskedLayer(docwriter::ZipPredicted, {-20, 100, 400, 1000}, false, true, 16).bytes; }, 1,
         kPixelKindRGBA, false},
        {"16-bit layer of zip streams, kept",
         [] { return MaskedLayer(docwriter::Zip, {30, 40, 500, 600}, true, false, 16).bytes; }, 1, std::nullopt, false},
        {"32-bit layer of predicted zip streams, its mask wholly above it",
         [] { return MaskedLayer(docwriter::ZipPredicted, {-300, 0, -10, 900}, false, false, 32).bytes; }, 1,
         std::nullopt, false},
        // Lab colours are converted band by band once each band's three colour channels are placed.
        {"packed Lab", [] { return Composite(docwriter::LabMode, 8, 3, Packed); }, std::nullopt, std::nullopt, false},
        {"16-bit Lab with alpha, as RGB", [] { return Composite(docwriter::LabMode, 16, 4, Raw); }, std::nullopt,
         kPixelKindRGB, false},
        {"Lab layer with an inverted mask",
         [] { return MaskedLayer(Packed, {-20, 100, 400, 1000}, false, true, 8, docwriter::LabMode).bytes; }, 1,
         std::nullopt, false},
        {"16-bit Lab layer of predicted zip streams",
         [] {
             return MaskedLayer(docwriter::ZipPredicted, {30, 40, 500, 600}, true, false, 16, docwriter::LabMode).bytes;
         },
         1, std::nullopt, false},
        {"16-bit Lab composite cut in its last plane",
         [] {
             const docwriter::Written written =
                 CompositeDocument(CompositeSource(docwriter::LabMode, 16, kColumns, kRows, 3), Packed).write();
             // Rows 0 to 499 have all three Lab channels; from row 500 on the third is missing, so
             // the cut falls among rows that need all three for conversion.
             return docwriter::Truncate(written.bytes, written.layout.compositePlanes.at(2).row.at(500));
         },
         std::nullopt, std::nullopt, true},
        {"composite cut in its first plane", [] { return CutInPlane(Packed, 0, 350); }, std::nullopt, std::nullopt,
         true},
        {"composite cut in its last plane", [] { return CutInPlane(Raw, 2, 10); }, std::nullopt, std::nullopt, true},
        {"composite cut in its table",
         [] {
             const docwriter::Written written =
                 CompositeDocument(CompositeSource(docwriter::RgbMode, 8, kColumns, kRows, 3), Packed).write();
             // The table has 3 * 800 counts of 2 bytes, 4800 in all. The cut leaves 50 of them and
             // no row data.
             return docwriter::Truncate(written.bytes, written.layout.compositeTable + 100);
         },
         std::nullopt, std::nullopt, true, false},
        // Rows that would need more memory up front than a quarter of the block.
        {"packed rows counted too long", [] { return LyingCounts(60000); }, std::nullopt, std::nullopt, true, false},
        {"packed rows counted too short", [] { return LyingCounts(3); }, std::nullopt, std::nullopt, true},
        {"layer cut in its mask",
         [] {
             const docwriter::Written written = MaskedLayer(Packed, {-20, 100, 400, 1000}, false, false);
             // Channel 4 is the mask, 420 rows high. Transparency and colours are whole; the mask
             // keeps its first 200 rows, which are document rows -20 to 179.
             return docwriter::Truncate(written.bytes, written.layout.layers.at(1).channels.at(4).row.at(200));
         },
         1, std::nullopt, true},
        {"a zip stream damaged early", [] { return DamagedStream(docwriter::ZipPredicted, 1, 100); }, 1, std::nullopt,
         true},
        {"a zip stream damaged near its end", [] { return DamagedStream(docwriter::Zip, 3, 40000); }, 1, std::nullopt,
         true},
        {"a zip layer cut in its third stream",
         [] {
             const docwriter::Written written = MaskedLayer(docwriter::Zip, {30, 40, 500, 600}, false, false, 16);
             // The transparency and the first colour are whole, and the second colour breaks off
             // early in its stream.
             return docwriter::Truncate(written.bytes, written.layout.layers.at(1).channels.at(2).start + 5000);
         },
         1, std::nullopt, true, false},
        // Large documents: 4-byte row counts, 8-byte channel lengths, the layer block signed "IMB8".
        {"large document: packed RGB with a further channel",
         [] { return Composite(docwriter::RgbMode, 8, 4, Packed, docwriter::LargeVersion); }, std::nullopt, std::nullopt,
         false},
        {"large document: layer with an inverted mask sticking out of it",
         [] { return MaskedLayer(Packed, {-20, 100, 400, 1000}, false, true, 8, docwriter::RgbMode, docwriter::LargeVersion).bytes; }, 1,
         std::nullopt, false},
        {"large document: 16-bit layer of zip streams in its layer block",
         [] { return MaskedLayer(docwriter::Zip, {30, 40, 500, 600}, true, false, 16, docwriter::RgbMode, docwriter::LargeVersion).bytes; },
         1, std::nullopt, false},
        {"large document: a row counted beyond what 16 bits say",
         [] { return LyingCounts(70000, docwriter::LargeVersion, 1); }, std::nullopt, std::nullopt, true},
        {"layer cut in its second channel",
         [] {
             const docwriter::Written written = MaskedLayer(Raw, {30, 40, 500, 600}, false, false);
             // The transparency is whole, and the first colour has just 3 rows of 900 bytes.
             return docwriter::Truncate(written.bytes, written.layout.layers.at(1).channels.at(1).row.at(3));
         },
         1, std::nullopt, true},
    };
}

class WorkerThreads : public ImportTest, public testing::WithParamInterface<ThreadCase> {
protected:
    MeasuredImport ImportMeasured(const Bytes& bytes) {
        // Resetting first keeps the peak of an earlier import out of this one; the test measures
        // two imports on the same host.
        host.ResetPeak();
        MeasuredImport run;
        run.imported = Import(bytes, GetParam().layer, GetParam().target);
        // Read right after the import, before anything else can raise the peak.
        run.peakBlockBytes = host.Counts().peakBlockBytes;
        return run;
    }
};

// The same bytes are imported twice, first held to one processor and then freely. The first run is
// the reference for the second, so a damaged document needs no expected pixels: both runs must
// fail or deliver alike.
TEST_P(WorkerThreads, DeliverWhatTheCallingThreadAloneDeliversInAQuarterOfTheBlockMore) {
    const Bytes bytes = GetParam().document();
    MeasuredImport alone;
    {
        // The pinning lasts until the end of this block, so the second import has to stay outside
        // it.
        OnOneProcessor pinned;
        alone = ImportMeasured(bytes);
    }
    const MeasuredImport shared = ImportMeasured(bytes);
    // Checked for damaged documents too: the threads must report the same failure as the calling
    // thread.
    EXPECT_EQ(shared.imported.result, alone.imported.result);
    const PixelDescription& described = alone.imported.image.pixels;
    // Comparing the whole structure also covers fields added to it later.
    EXPECT_EQ(std::memcmp(&shared.imported.image.pixels, &described, sizeof described), 0);
    EXPECT_EQ(shared.imported.image.rowsReceived, alone.imported.image.rowsReceived);
    // A plain comparison keeps the buffers out of the failure message.
    EXPECT_TRUE(shared.imported.image.bytes == alone.imported.image.bytes) << "the pixels differ";
    // A damaged document may fail or deliver fewer rows, so only the comparisons above apply to
    // it.
    if (!GetParam().damaged) {
        EXPECT_EQ(alone.imported.result, 0);
        EXPECT_EQ(alone.imported.image.rowsReceived, described.rows);
    }
    // The threads' reads and buffers are blocks of their own, within a quarter of the image block;
    // that they took some shows the threads had their chance.
    const std::int64_t imageBlock = std::int64_t{described.rows} * described.rowBytes;
    // For an image block of 3,360,000 bytes the threads may add up to 840,000.
    EXPECT_LE(shared.peakBlockBytes, alone.peakBlockBytes + imageBlock / 4);
    // With one processor the second run has no other processor to share the work with, so no extra
    // memory is expected. Cases marked as not threaded are left out as well.
    if (GetParam().threaded && ProcessorsAvailable() > 1) {
        // Without this check, an import that never started a thread would pass every comparison
        // above.
        EXPECT_GT(shared.peakBlockBytes, alone.peakBlockBytes);
    }
}

// GoogleTest takes only letters, digits and underscores in these names and no name twice, while
// the case names contain spaces and punctuation; CaseName supplies the names it uses.
INSTANTIATE_TEST_SUITE_P(Images, WorkerThreads, testing::ValuesIn(Cases()), CaseName<ThreadCase>);

}  // namespace
}  // namespace e2e
