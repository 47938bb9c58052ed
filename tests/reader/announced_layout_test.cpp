// What the reader's pixel-layout records and held selection hand the sink: the announcement of
// BeginImage and the description of SetPixelDescription, after the reader's own state changes.
#include <gtest/gtest.h>

#include "hostapp/pixel_sinks.h"
#include "tests/reader/reader_fixture.h"

namespace reader_test {
namespace {

using hostapp::Call;
using Announced = ReaderTest;

// Builds a selection that holds only a layer index. The index is not checked here, so a test can
// ask for a layer that is not there. The caller owns the bag and may release it right after
// SelectLayer, because the reader keeps its own reference.
hostapp::PropertyBag* Selection(hostapp::Host& host, std::int32_t index) {
    hostapp::PropertyBag* bag = host.NewBag();
    bag->PutValue(kZelValueInt32, &index, sizeof index, "kZelSelectorKey_layerIndex");
    return bag;
}

// A 5 x 4 RGB document with three layers of different sizes.
docwriter::Document ThreeLayers() {
    docwriter::Document doc = docwriter::Rgb8(5, 4);
    doc.composite.planes = {Filled(20), Filled(20), Filled(20)};
    // Layer n is square with n + 1 columns, so the delivered size tells which layer was decoded,
    // and none of them matches the 5 x 4 composite.
    for (std::int32_t size : {1, 2, 3}) {
        doc.addLayer({0, 0, size, size})
            .channel(0, Filled(size * size))
            .channel(1, Filled(size * size))
            .channel(2, Filled(size * size));
    }
    return doc;
}

TEST_F(Announced, FieldsNoNegotiationWritesStartCleared) {
    // An RGB document never writes alphaMode and alphaReserved: the sink sees them as the reader began.
    docwriter::Document doc = docwriter::Rgb8(2, 2);
    doc.composite.planes = {Filled(4), Filled(4), Filled(4)};
    ASSERT_EQ(SetDocument(doc), 0);
    hostapp::RecordingSink sink(host);
    EXPECT_EQ(reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink), 0);
    // The sink is a local object, so its recorded events can still be read after its reference is
    // given back.
    sink.Release();
    const auto begun = sink.EventsOf(Call::BeginImage);
    // Asserted, not expected, because the lines below index begun[0].
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_EQ(begun[0]->alpha.targetKind, kPixelKindRGB);
    EXPECT_EQ(begun[0]->alpha.hasAlpha, 0);
    EXPECT_EQ(begun[0]->alpha.alphaMode, 0);
    EXPECT_EQ(begun[0]->alpha.alphaReserved, 0);
}

TEST_F(Announced, AnotherStorageDeliversItsComposite) {
    ASSERT_EQ(SetDocument(ThreeLayers()), 0);
    // Index 2 is the 3 x 3 layer. The second document has no layers, so if this selection outlived
    // SetDocument the import would ask for a layer that does not exist.
    hostapp::PropertyBag* selection = Selection(host, 2);
    ASSERT_EQ(reader->SelectLayer(selection), 0);
    selection->Release();

    docwriter::Document other = docwriter::Rgb8(7, 6);
    other.composite.planes = {Filled(42), Filled(42), Filled(42)};
    ASSERT_EQ(SetDocument(other), 0);
    hostapp::CollectingSink sink(host);
    EXPECT_EQ(reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink), 0);
    // 7 x 6 is the second document's composite, which shows that setting a storage drops the held
    // selection.
    EXPECT_EQ(sink.Image().pixels.columns, 7);
    EXPECT_EQ(sink.Image().pixels.rows, 6);
    EXPECT_EQ(sink.Image().rowsReceived, 6);
    sink.Release();
}

TEST_F(Announced, ARefusedSelectionRefusesEveryImportUntilReplaced) {
    ASSERT_EQ(SetDocument(ThreeLayers()), 0);
    // Three layers have indices 0 to 2, so 3 is the first one beyond them.
    hostapp::PropertyBag* beyond = Selection(host, 3);
    ASSERT_EQ(reader->SelectLayer(beyond), kZelErr_InvalidArgument);
    beyond->Release();
    hostapp::RecordingSink refused(host);
    // Two attempts, because a first refused import must not clear the selection and let the next
    // one deliver the composite.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(reader->ReadIntoReceptor(&refused, &zel_id::kPixelSink), kZelErr_InvalidArgument);
        EXPECT_EQ(host.Counts().openStreams, 0);
    }
    // The refusal comes before BeginImage, so the sink hears nothing of either attempt.
    EXPECT_TRUE(refused.Events().empty());
    refused.Release();

    // A valid selection replaces the refused one; index 1 is the 2 x 2 layer, hence two columns
    // and two rows below.
    hostapp::PropertyBag* second = Selection(host, 1);
    ASSERT_EQ(reader->SelectLayer(second), 0);
    second->Release();
    hostapp::CollectingSink sink(host);
    EXPECT_EQ(reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink), 0);
    EXPECT_EQ(sink.Image().pixels.columns, 2);
    EXPECT_EQ(sink.Image().pixels.rows, 2);
    sink.Release();
}

TEST_F(Announced, WithoutTheBlockServiceNothingIsParsedOrImported) {
    host.Faults().RefuseNthOf(Call::QueryService, 1);
    ASSERT_EQ(SetDocument(docwriter::Rgb8(2, 2)), hostapp::kRefused);
    // Cleared before the import, so its kZelErr_NoMemory comes from the service that SetDocument
    // could not get and not from a new refusal.
    host.Faults().Clear();
    hostapp::RecordingSink sink(host);
    EXPECT_EQ(reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink), kZelErr_NoMemory);
    EXPECT_TRUE(sink.Events().empty());
    EXPECT_EQ(host.Counts().openStreams, 0);
    EXPECT_EQ(host.Faults().CallsOf(Call::Read), 0u) << "nothing is parsed without the service";
    sink.Release();
}

TEST_F(Announced, EachImportDecodesForItsOwnConversion) {
    docwriter::Document doc = docwriter::Grey(3, 1);
    doc.composite.planes = {docwriter::Plane(docwriter::Bytes{0, 128, 255})};
    ASSERT_EQ(SetDocument(doc), 0);
    hostapp::CollectingSink asRgb(host);
    // Asking for RGB makes the reader expand each grey sample through the table: 128 becomes 128,
    // 128, 128, and three pixels give nine bytes.
    asRgb.targetKind = kPixelKindRGB;
    EXPECT_EQ(reader->ReadIntoReceptor(&asRgb, &zel_id::kPixelSink), 0);
    asRgb.Release();
    EXPECT_EQ(asRgb.Image().bytes, (docwriter::Bytes{0, 0, 0, 128, 128, 128, 255, 255, 255}));

    hostapp::CollectingSink asIndexed(host);
    // The same reader imports again with the sink's target left as it began. Had the first
    // import's conversion stayed in force, these rows would be nine bytes and not three.
    EXPECT_EQ(reader->ReadIntoReceptor(&asIndexed, &zel_id::kPixelSink), 0);
    asIndexed.Release();
    EXPECT_EQ(asIndexed.Image().pixels.rowBytes, 3);
    EXPECT_EQ(asIndexed.Image().bytes, (docwriter::Bytes{0, 128, 255})) << "no table expansion left over";
}

TEST_F(Announced, ABitmapWithoutItsTwoColourTableEndsAsNoMemory) {
    ASSERT_EQ(SetDocument(BitmapWithLayer()), 0);
    hostapp::RecordingSink sink(host);
    host.Faults().RefuseNthOf(Call::AllocateBlock, 1);  // the import's first block is the table's
    EXPECT_EQ(reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink), kZelErr_NoMemory);
    host.Faults().Clear();
    sink.Release();
    // The table is needed only after the image has been announced, so BeginImage is the one event
    // and the import then ends.
    ASSERT_EQ(sink.Events().size(), 1u);
    EXPECT_EQ(sink.Events()[0].call, Call::BeginImage) << "no description without its table";

    // The same reader and document import again once blocks can be had, so the failed import
    // leaves nothing behind that blocks the next. Entry 1 is white, 65535 in 16 bits.
    hostapp::CollectingSink whole(host);
    EXPECT_EQ(reader->ReadIntoReceptor(&whole, &zel_id::kPixelSink), 0);
    whole.Release();
    EXPECT_EQ(whole.Image().pixels.colorCount, 2);
    EXPECT_EQ(whole.Image().pixels.colorEntries[1].red, 65535);
}

TEST_F(Announced, AGreyLayerWhoseMaskIsItsAlphaDeliversTwoSamples) {
    // Layer 2 x 2 with a grey channel and a user mask over its left column, no transparency channel.
    docwriter::Document doc = docwriter::Grey(4, 3);
    doc.composite.planes = {Filled(12)};
    docwriter::Layer& layer = doc.addLayer({0, 0, 2, 2}).transparencyProtected();
    layer.channel(0, docwriter::Plane(docwriter::Bytes{10, 20, 30, 40}));
    // The mask's rectangle is top, left, bottom, right, so it covers both rows of column 0 only.
    // Column 1 lies outside it and takes the default colour 7.
    layer.userMask({0, 0, 2, 1}, docwriter::Plane(docwriter::Bytes{100, 200})).defaultColor(7);
    ASSERT_EQ(SetDocument(doc), 0);
    hostapp::PropertyBag* selection = Selection(host, 0);
    ASSERT_EQ(reader->SelectLayer(selection), 0);
    selection->Release();

    hostapp::CollectingSink sink(host);
    EXPECT_EQ(reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink), 0);
    const hostapp::CollectedImage& image = sink.Image();
    EXPECT_EQ(image.layoutCode, 4);
    EXPECT_EQ(image.alpha.hasAlpha, 1);
    EXPECT_EQ(image.pixels.pixelKind, kPixelKindIndexedAlpha);
    EXPECT_EQ(image.pixels.samplesPerPixel, 2);
    // Two columns of two 8-bit samples.
    EXPECT_EQ(image.pixels.rowBytes, 4);
    // Grey and alpha alternate: 10 and 30 in column 0 get the mask samples 100 and 200, while 20
    // and 40 in column 1 get the default 7.
    EXPECT_EQ(image.bytes, (docwriter::Bytes{10, 100, 20, 7, 30, 200, 40, 7}));
    sink.Release();
}

}  // namespace
}  // namespace reader_test
