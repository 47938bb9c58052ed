// The sink protocol: the order of calls, early ends with SinkFinished, failures, and nothing left behind.
#include <vector>

#include "tests/import/import_fixture.h"

namespace import_test {
namespace {

using docwriter::Bytes;
using hostapp::Call;

// Runs imports against a sink that can be told what to answer, and checks the exact sequence of
// calls, the result, and what the host still holds afterwards. A full import is one BeginImage,
// one description, the rows in order, and EndImage. A sink that says it is finished ends the rows
// early but still gets EndImage, whereas a failure ends the import at once and is returned. The
// last test refuses one host call after another to check that cleaning up works from each point.
constexpr Call Begin = Call::BeginImage;
constexpr Call Describe = Call::SetPixelDescription;
constexpr Call Put = Call::PutRow;
constexpr Call End = Call::EndImage;

// An RGB document of 2 x 3 pixels.
Bytes ThreeRows() {
    docwriter::Document doc = docwriter::Rgb8(2, 3);
    // Red counts from 1 to 6, green is 7 and blue is 8 throughout, so the delivered bytes show
    // both the pixel order and the channel order.
    doc.composite.planes = {docwriter::Plane(Bytes{1, 2, 3, 4, 5, 6}), docwriter::Plane(Bytes(6, 7)),
                            docwriter::Plane(Bytes(6, 8))};
    doc.composite.compression = docwriter::Packed;
    return doc.bytes();
}

TEST_F(ImportTest, DeliversEveryRowBetweenDescriptionAndEnd) {
    ASSERT_EQ(SetDocument(ThreeRows()), 0);
    ASSERT_EQ(Import(), 0);
    EXPECT_EQ(Calls(), (std::vector<Call>{Begin, Describe, Put, Put, Put, End}));
    const hostapp::SinkEvent& begin = *sink->EventsOf(Begin).at(0);
    EXPECT_EQ(begin.layoutCode, 1);
    EXPECT_EQ(begin.constants[0], 1);
    EXPECT_EQ(begin.constants[1], 0);
    EXPECT_EQ(begin.constants[2], 1);
    const std::vector<const hostapp::SinkEvent*> rows = sink->EventsOf(Put);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(rows.at(i)->row, i);
    EXPECT_EQ(sink->Pixels(), (Bytes{1, 7, 8, 2, 7, 8, 3, 7, 8, 4, 7, 8, 5, 7, 8, 6, 7, 8}));
    ASSERT_EQ(Import(), 0) << "a reader imports again from a fresh parse";
    // The same sink took both imports and keeps adding events, hence two times three rows.
    EXPECT_EQ(sink->EventsOf(Put).size(), 6u);
}

// The code the sink returns at the nth call of one kind, counted from 1.
struct Answer {
    Call call;
    std::uint64_t n;
    ZelResult code;
};

// A set of planned answers with the import's expected result and the complete sequence of calls.
struct ProtocolCase {
    const char* what;
    std::vector<Answer> answers;
    ZelResult result;
    std::vector<Call> calls;
};

TEST_F(ImportTest, SinkAnswersEndTheImportAsTheyShould) {
    // SinkFinished counts as success and leads to EndImage, which is called again for as long as
    // it answers the same. In "finished, then EndImage fails" the first row ends the delivery, the
    // first EndImage asks for another, and the second one's kZelErr_NoMemory becomes the result.
    // Any other error goes straight back to the caller with no EndImage after it.
    const ProtocolCase cases[] = {
        {"finished at BeginImage", {{Begin, 1, kZelErr_SinkFinished}}, 0, {Begin, End}},
        {"finished at SetPixelDescription", {{Describe, 1, kZelErr_SinkFinished}}, 0, {Begin, Describe, End}},
        {"finished at the second row", {{Put, 2, kZelErr_SinkFinished}}, 0, {Begin, Describe, Put, Put, End}},
        {"finished at the last row", {{Put, 3, kZelErr_SinkFinished}}, 0, {Begin, Describe, Put, Put, Put, End}},
        {"EndImage finished twice, then done",
         {{End, 1, kZelErr_SinkFinished}, {End, 2, kZelErr_SinkFinished}},
         0,
         {Begin, Describe, Put, Put, Put, End, End, End}},
        {"finished, then EndImage fails",
         {{Put, 1, kZelErr_SinkFinished}, {End, 1, kZelErr_SinkFinished}, {End, 2, kZelErr_NoMemory}},
         kZelErr_NoMemory,
         {Begin, Describe, Put, End, End}},
        {"BeginImage fails", {{Begin, 1, kZelErr_NoMemory}}, kZelErr_NoMemory, {Begin}},
        {"SetPixelDescription fails", {{Describe, 1, kZelErr_ReadFailed}}, kZelErr_ReadFailed, {Begin, Describe}},
        {"a row fails", {{Put, 2, kZelErr_InvalidArgument}}, kZelErr_InvalidArgument, {Begin, Describe, Put, Put}},
        {"EndImage fails", {{End, 1, kZelErr_NoMemory}}, kZelErr_NoMemory, {Begin, Describe, Put, Put, Put, End}},
    };
    const Bytes document = ThreeRows();
    for (const ProtocolCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SetDocument(document), 0);
        sink->Release();
        sink.emplace(host);
        for (const Answer& answer : c.answers) sink->AnswerAt(answer.call, answer.n, answer.code);
        // Taken just before the import, because the count runs on through all the cases.
        const std::int64_t blocks = host.Counts().blocksRequested;
        EXPECT_EQ(Import(), c.result);
        EXPECT_EQ(Calls(), c.calls);
        // Two calls or fewer means the sink stopped at BeginImage or failed at the description. No
        // block may be requested by then, so the pixels must be decoded after the description is
        // accepted.
        if (c.calls.size() <= 2) {
            EXPECT_EQ(host.Counts().blocksRequested, blocks) << "nothing decoded";
        }
        EXPECT_EQ(host.Counts().liveBlocks, 0);
        EXPECT_EQ(host.Counts().openStreams, 0);
    }
}

TEST_F(ImportTest, WrongReceptorIdCallsNothing) {
    ASSERT_EQ(SetDocument(ThreeRows()), 0);
    // An id that exists but is not the sink's, and then no id at all. Both must be refused before
    // the sink is called.
    EXPECT_EQ(reader->ReadIntoReceptor(&*sink, &zel_id::kReader), kZelErr_InvalidArgument);
    EXPECT_EQ(reader->ReadIntoReceptor(&*sink, nullptr), kZelErr_InvalidArgument);
    EXPECT_TRUE(sink->Events().empty());
    EXPECT_EQ(host.Counts().openStreams, 0);
}

TEST_F(ImportTest, WithoutStorageTheSinkIsNotCalled) {
    EXPECT_EQ(Import(), kZelErr_NoMemory);
    EXPECT_TRUE(sink->Events().empty());
}

TEST_F(ImportTest, ImageOfNoRowsIsDescribedAndEnded) {
    docwriter::Document doc = docwriter::Rgb8(2, 2);
    doc.composite.planes = {docwriter::Plane(Bytes(4, 1)), docwriter::Plane(Bytes(4, 2)),
                            docwriter::Plane(Bytes(4, 3))};
    // Top and bottom are both 1, so the layer is two pixels wide and has no rows. The composite
    // does have rows, so getting none shows that the layer was used.
    doc.addLayer({1, 0, 1, 2}).channel(0, docwriter::Plane(Bytes{})).channel(1, docwriter::Plane(Bytes{}));
    doc.layerAt(0).channel(2, docwriter::Plane(Bytes{}));
    ASSERT_EQ(SetDocument(doc.bytes()), 0);
    ASSERT_EQ(SelectLayer(0), 0);
    ASSERT_EQ(Import(), 0);
    EXPECT_EQ(Calls(), (std::vector<Call>{Begin, Describe, End}));
    EXPECT_EQ(Described().rows, 0);
}

TEST_F(ImportTest, UndecodableImageEndsBeforeAnyRow) {
    // A composite whose green channel is cut short, and a layer whose red channel claims a row
    // reaching past the document's end while the channels after it are whole.
    docwriter::Document doc = docwriter::Rgb8(2, 2);
    doc.composite.planes = {docwriter::Plane(Bytes(4, 1)), docwriter::Plane(Bytes(4, 2)),
                            docwriter::Plane(Bytes(4, 3))};
    docwriter::Layer& layer = doc.addLayer({0, 0, 2, 2});
    layer.channel(-1, docwriter::Plane(Bytes(4, 255))).channel(0, docwriter::Plane(Bytes(4, 9)), docwriter::Packed);
    layer.channel(1, docwriter::Plane(Bytes(4, 9))).channel(2, docwriter::Plane(Bytes(4, 9)));
    // The second stored channel is red, after the one with id -1. Its first packed row now claims
    // 65535 bytes.
    layer.channelAt(1).counts[0] = 0xFFFF;
    const docwriter::Written written = doc.write();
    // Cuts where the second row of green begins, so red and the first row of green are still
    // whole.
    const Bytes cutComposite = docwriter::Truncate(written.bytes, written.layout.compositePlanes[1].row[1]);

    ASSERT_EQ(SetDocument(cutComposite), 0);
    EXPECT_EQ(Import(), kZelErr_ReadFailed);
    // The sink has already been given a description when decoding fails, but it gets neither rows
    // nor EndImage.
    EXPECT_EQ(Calls(), (std::vector<Call>{Begin, Describe}));

    // A new sink, as the old one would still list the calls of the composite's import.
    sink->Release();
    sink.emplace(host);
    ASSERT_EQ(SetDocument(written.bytes), 0);
    ASSERT_EQ(SelectLayer(0), 0);
    EXPECT_EQ(Import(), kZelErr_ReadFailed);
    EXPECT_EQ(Calls(), (std::vector<Call>{Begin, Describe}));
}

TEST_F(ImportTest, EveryRefusedHostCallLeavesNothingBehind) {
    docwriter::Document doc = docwriter::Grey(3, 2);
    doc.composite.planes = {docwriter::Plane(Bytes(6, 40))};
    doc.composite.compression = docwriter::Packed;
    docwriter::Layer& layer = doc.addLayer({0, 0, 2, 3});
    layer.channel(-1, docwriter::Plane(Bytes(6, 200)), docwriter::Packed).channel(0, docwriter::Plane(Bytes(6, 9)));
    // The mask covers the middle column of both rows. Together with packed and raw channels it
    // takes the layer's import through more host calls than the plain composite.
    layer.userMask({0, 1, 2, 2}, docwriter::Plane(Bytes{100, 50}), docwriter::Packed);
    const Bytes bytes = doc.bytes();
    // -1 stands for no selection, which imports the composite.
    for (const std::int32_t selected : {-1, 0}) {
        // There is no upper limit: n grows until an import finishes before reaching its nth host
        // call, so every call made on the way has been refused once.
        for (std::uint64_t n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "layer " << selected << ", call " << n);
            ASSERT_EQ(SetDocument(bytes), 0);
            if (selected >= 0) {
                ASSERT_EQ(SelectLayer(selected), 0);
            }
            sink->Release();
            sink.emplace(host);
            // Set after the document, the selection and the sink are in place, so that counting
            // starts with the import itself.
            host.Faults().RefuseNth(n);
            const ZelResult result = Import();
            // Read before Clear, which resets the plan's counts.
            const bool refused = host.Faults().Refusals() > 0;
            host.Faults().Clear();
            EXPECT_LE(host.Counts().liveBlocks, 1) << "at most the grey ramp";
            // A block that is kept must still be locked, and no lock may be left without its
            // block.
            EXPECT_EQ(host.Counts().lockedBlocks, host.Counts().liveBlocks);
            EXPECT_EQ(host.Counts().openStreams, 0);
            EXPECT_EQ(host.Counts().liveObjects, selected >= 0 ? 3 : 2) << "the reader's storage and selection, the sink";
            if (!refused) {
                EXPECT_EQ(result, 0);
                break;
            }
            // A refusal must reach the caller and may not be hidden behind a successful result.
            EXPECT_NE(result, 0);
            if (result != 0 && result != kZelErr_SinkFinished) {
                EXPECT_TRUE(sink->EventsOf(End).empty()) << "no EndImage after a failure";
            }
        }
    }
}

}  // namespace
}  // namespace import_test
