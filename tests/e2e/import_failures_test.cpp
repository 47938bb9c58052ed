// Imports that fail part way: a refused host call or a document cut short. Each one is reported,
// gives back everything, and leaves the reader able to import again.
#include <optional>

#include "tests/e2e/import_fixture.h"
#include "tests/e2e/source_documents.h"

namespace e2e {
namespace {

using docwriter::Rect;

// Makes imports fail at each point where they can, first by refusing one host call after another,
// then by cutting the document at each byte of its pixel data. Cases lists layers and composites
// whose imports take different routes, Write turns one into bytes and a layout, and ReaderOn opens
// it in a reader before any fault is armed. After a refused call the same reader must import the
// document correctly, and once it is released the host must hold nothing.
struct FailureCase {
    const char* name;
    Source source;
    bool layer;
    std::optional<std::int32_t> target;
    Delivered delivered;
};

// The mask overlaps kBounds only in part, from 2 to 5 one way and from 5 to 12 the other, so the
// layer has pixels inside and outside the mask's rectangle.
const SourceMask kMask = {{1, 5, 5, 14}, 200};
constexpr Rect kBounds = {2, 3, 7, 12};
// Used both to select the layer in the reader and to index the written layout, so the two must
// number layers alike.
constexpr std::int32_t kLayer = 1;

std::vector<FailureCase> Cases() {
    using namespace docwriter;
    return {
        {"RGB layer with transparency and mask to RGBA", LayerSource(RgbMode, 8, kBounds, {-1, 0, 1, 2, -2}, kMask),
         true, kPixelKindRGBA, {kPixelKindRGBA, 4}},
        {"grey 16 layer with transparency and mask", LayerSource(GreyMode, 16, kBounds, {-1, 0, -2}, kMask), true,
         kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 2}},
        {"indexed composite to RGB", CompositeSource(IndexedMode, 8, 9, 4, 1), false, kPixelKindRGB,
         {kPixelKindRGB, 3}},
        {"bitmap composite as indexed", CompositeSource(BitmapMode, 1, 9, 4, 1), false, std::nullopt,
         {kPixelKindIndexed, 1}},
        {"CMYK composite of 5 channels to RGBA", CompositeSource(CmykMode, 8, 9, 4, 5), false, kPixelKindRGBA,
         {kPixelKindRGBA, 4}},
    };
}

docwriter::Written Write(const FailureCase& c) {
    return c.layer ? LayerDocument(c.source, false, {docwriter::Packed, docwriter::Raw}).write()
                   : CompositeDocument(c.source, docwriter::Packed).write();
}

class ImportFailure : public ImportTest {
protected:
    IZelReader* ReaderOn(const docwriter::Bytes& bytes, bool layer) {
        IZelReader* reader = Create<IZelReader>(zel_id::kReader);
        EXPECT_EQ(SetDocument(reader, bytes), 0);
        if (layer) {
            EXPECT_EQ(Select(reader, kLayer), 0);
        }
        return reader;
    }
};

TEST_F(ImportFailure, EachRefusedHostCallIsReportedAndLeavesNothing) {
    for (const FailureCase& c : Cases()) {
        const docwriter::Bytes bytes = Write(c).bytes;
        // There is no upper limit: n grows until an import finishes without reaching its nth host
        // call, which shows that all its calls have been refused once.
        for (std::uint64_t n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << c.name << ", call " << n << " of the import refused");
            IZelReader* reader = ReaderOn(bytes, c.layer);
            hostapp::CollectingSink sink(host);
            sink.targetKind = c.target;
            // Armed only after the reader and sink exist, so n counts from the first host call of
            // the import itself.
            host.Faults().RefuseNth(n);
            const ZelResult result = reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink);
            // Read before the faults are cleared. Clearing comes before the clean-up and the
            // second import, which must not be refused.
            const bool refused = host.Faults().Refusals() > 0;
            host.Faults().Clear();
            // A refusal either ends the import with a code or changes nothing that is delivered.
            if (result == 0) {
                EXPECT_EQ(CompareWithReference(sink.Image(), c.source, c.delivered), "");
            }
            EXPECT_EQ(sink.Release(), 0u);
            EXPECT_EQ(host.Counts().openStreams, 0);
            // Nothing the failed import did (a colour table given back, a mask setting) spoils the next one.
            ExpectImport(reader, c.target, c.source, c.delivered);
            reader->Release();
            ASSERT_TRUE(host.Clean()) << host.Describe();
            ASSERT_EQ(module.canUnloadNow(), 0);
            if (!refused) {
                EXPECT_EQ(result, 0);
                break;
            }
        }
    }
}

TEST_F(ImportFailure, DocumentCutAnywhereInItsPixelDataIsRefused) {
    for (const FailureCase& c : Cases()) {
        const docwriter::Written written = Write(c);
        const docwriter::Layout& layout = written.layout;
        const std::size_t first = c.layer ? layout.layers.at(kLayer).channelData : layout.composite;
        const std::size_t end = c.layer ? layout.layers.at(kLayer).channels.back().end : layout.end;
        // The first cut leaves no pixel data and the last lacks one byte; the complete document is
        // left out because it would import.
        for (std::size_t cut = first; cut < end; ++cut) {
            SCOPED_TRACE(testing::Message() << c.name << ", cut after " << cut << " of " << written.bytes.size()
                                            << " bytes");
            const std::optional<std::int32_t> layer = c.layer ? std::optional(kLayer) : std::nullopt;
            const Imported imported = Import(docwriter::Truncate(written.bytes, cut), layer, c.target);
            EXPECT_NE(imported.result, 0);
            // No row may arrive before the whole image has been decoded, however late the data
            // ends.
            EXPECT_EQ(imported.image.rowsReceived, 0);
            EXPECT_FALSE(imported.image.ended);
        }
    }
}

}  // namespace
}  // namespace e2e
