// The DocumentState's construction, binding and release, what it owns across parses, and what a
// refused host call leaves behind, all checked against the host's accounting.
#include <functional>
#include <string>
#include <vector>

#include "document/current_stream.h"
#include "tests/document/parser_session.h"
#include "tests/support/document_writer.h"

namespace parsertest {
namespace {

using docwriter::Bytes;
using docwriter::Document;
using docwriter::Layout;
using hostapp::Call;

Bytes Ramp(std::size_t count, std::uint8_t first) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + 3 * i);
    return bytes;
}

// An indexed document that makes every part of the head parser work: a colour table, resolution,
// guides, and two layers with a user mask, blending ranges and names.
Document EveryPart() {
    Document d = docwriter::Indexed(3, 2);
    d.colorTable(Ramp(256, 1), Ramp(256, 2), Ramp(256, 3));
    d.resolution(300).guide(64, 1).guide(96, 0);
    d.addLayer({0, 0, 2, 3}).channel(0, Ramp(6, 9)).userMask({0, 0, 1, 1}, Bytes{200}).relative();
    d.layerAt(0).blendingRanges(Ramp(16, 0)).name("first");
    d.addLayer({1, 1, 2, 2}).channel(-1, Bytes{7}, docwriter::Packed).channel(0, Bytes{8}).name("second");
    return d;
}

// The invariants of a DocumentState, and that the host holds exactly what the state owns.
void ExpectConsistent(const imbrel::DocumentState& document, const hostapp::Accounting& counts) {
    EXPECT_EQ(document.layers == nullptr, document.layerCount == 0);
    EXPECT_EQ(document.colorTable == nullptr, document.colorTableBlock == 0);
    EXPECT_GE(document.guideCount, 0);
    EXPECT_LE(document.guideCount, imbrel::kMaxGuides);
    EXPECT_EQ(counts.liveAllocations, document.layers != nullptr ? 1 : 0);
    EXPECT_EQ(counts.liveBlocks, document.colorTableBlock != 0 ? 1 : 0);
    EXPECT_EQ(counts.lockedBlocks, counts.liveBlocks);
}

TEST(DocumentStateTest, ConstructionClearsAllButResolutionSelectionAndStoredComposite) {
    const imbrel::DocumentState document;
    EXPECT_EQ(document.channelCount, 0);
    EXPECT_EQ(document.rowCount, 0);
    EXPECT_EQ(document.colorMode, 0);
    EXPECT_EQ(document.colorTable, nullptr);
    EXPECT_EQ(document.colorTableBlock, 0u);
    EXPECT_EQ(document.resolution, 72.0);
    EXPECT_EQ(document.storesComposite, 1);
    EXPECT_EQ(document.layerCount, 0);
    EXPECT_EQ(document.layers, nullptr);
    EXPECT_EQ(document.guideCount, 0);
    EXPECT_EQ(document.selectedLayer, -1);
    EXPECT_EQ(document.formatFlags, 0u);
    EXPECT_EQ(document.memoryBlocks, nullptr);
    EXPECT_EQ(document.allocator, nullptr);
}

TEST(DocumentStateTest, ReleaseWithoutServicesTouchesNothing) {
    hostapp::Host host;
    imbrel::DocumentState document;
    document.ReleaseDocument();
    EXPECT_TRUE(host.Clean()) << host.Describe();
    EXPECT_EQ(host.Faults().CallsSoFar(), 0u);
}

// The session binds once; the teardown's release must leave the service at the host's own reference.
TEST_F(ParserTest, BindingTheSameServiceAgainKeepsOneReference) {
    document.BindServices(host.MemoryBlocks(), host.Allocator(), host.Services());
    document.BindServices(host.MemoryBlocks(), host.Allocator(), host.Services());
    EXPECT_EQ(document.memoryBlocks, host.MemoryBlocks());
}

TEST_F(ParserTest, BindingNoBlockServiceReleasesTheOldOne) {
    document.BindServices(nullptr, host.Allocator(), host.Services());
    EXPECT_EQ(document.memoryBlocks, nullptr);
}

// What was obtained from one host's services goes back to them, never to newly bound ones.
TEST_F(ParserTest, RebindingGivesOwnedItemsBackToTheirServices) {
    Open(EveryPart().bytes());
    ASSERT_EQ(ParseHead(), kZelOk);
    hostapp::Host other;
    document.BindServices(other.MemoryBlocks(), other.Allocator(), other.Services());
    EXPECT_EQ(document.layers, nullptr);
    EXPECT_EQ(document.colorTable, nullptr);
    EXPECT_TRUE(ReleaseAndCheckClean());
    EXPECT_TRUE(other.Clean()) << other.Describe();
}

// A sequence of parses on one state: after each, the host holds exactly one layer array when the
// document has layers and one locked colour-table block when it is indexed.
TEST_F(ParserTest, EachParseReplacesWhatTheLastOneLeft) {
    struct Step {
        const char* what;
        Document source;
        bool layers;
        bool table;
    };
    Document rgbWithLayer = docwriter::Rgb8(2, 2);
    rgbWithLayer.addLayer({0, 0, 1, 1}).channel(0, Bytes{1});
    const Step steps[] = {
        {"indexed with layers", EveryPart(), true, true},
        {"the same again", EveryPart(), true, true},
        {"rgb without layers", docwriter::Rgb8(2, 2), false, false},
        {"indexed with layers after none", EveryPart(), true, true},
        {"rgb with a layer", rgbWithLayer, true, false},
        {"indexed without layers", docwriter::Indexed(2, 2).colorTable(Ramp(256, 0), Ramp(256, 0), Ramp(256, 0)),
         false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Open(step.source.bytes());
        ASSERT_EQ(ParseHead(), kZelOk);
        EXPECT_EQ(document.layers != nullptr, step.layers);
        EXPECT_EQ(document.colorTable != nullptr, step.table);
        ExpectConsistent(document, host.Counts());
    }
}

struct RefusalCase {
    Call call;
    std::function<void(ZelResult)> check;
};

void ReadFailed(ZelResult result) { EXPECT_EQ(result, kZelErr_ReadFailed); }
void NoMemory(ZelResult result) { EXPECT_EQ(result, kZelErr_NoMemory); }
// The positions of the sections are taken before anything depends on them; the host's own
// result is passed on.
void HostResult(ZelResult result) { EXPECT_EQ(result, hostapp::kRefused); }

// Every host call of the head parse refused in turn, on a state that already holds a parsed
// document: the parse fails with the call's code, the state stays consistent and usable, and
// releasing it gives the host everything back.
TEST(RefusedCallTest, EachRefusalFailsTheParseAndLeavesAUsableState) {
    const Bytes bytes = EveryPart().bytes();
    const RefusalCase cases[] = {
        {Call::Read, ReadFailed},
        {Call::Allocate, NoMemory},
        {Call::AllocateBlock, NoMemory},
        {Call::LockBlock, NoMemory},
        {Call::GetPosition, HostResult},
        // This document's head moves the stream only inside layer records, where any failure
        // fails the record.
        {Call::SetPosition, ReadFailed},
    };
    for (const RefusalCase& c : cases) {
        for (std::uint64_t n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << hostapp::CallName(c.call) << " " << n);
            ParserSession session;
            session.Open(bytes);
            ASSERT_EQ(session.ParseHead(), kZelOk);
            session.Open(bytes);
            session.host.Faults().RefuseNthOf(c.call, n);
            const ZelResult result = session.ParseHead();
            const bool refused = session.host.Faults().Refusals() > 0;
            session.host.Faults().Clear();
            if (!refused) {
                EXPECT_EQ(result, kZelOk);
                EXPECT_GT(n, 1u);
                break;
            }
            c.check(result);
            ExpectConsistent(session.document, session.host.Counts());

            session.Open(bytes);
            ASSERT_EQ(session.ParseHead(), kZelOk);
            EXPECT_EQ(session.document.layerCount, 2);
            EXPECT_EQ(session.document.guideCount, 2);
            ExpectConsistent(session.document, session.host.Counts());
            ASSERT_TRUE(session.ReleaseAndCheckClean());
        }
    }
}

// Documents of every kind the writer makes, read head to end; the section positions the pixel
// pipeline derives must land where the writer put the data.
struct KindCase {
    const char* name;
    std::function<Document()> build;
    std::int16_t channels;
    std::int16_t depth;
    std::int32_t mode;
};

class DocumentKindTest : public ParserTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(DocumentKindTest, HeadEndsWhereTheWriterPutTheData) {
    const KindCase& c = GetParam();
    const docwriter::Written written = c.build().write();
    Open(written.bytes);
    ASSERT_EQ(ParseHead(), kZelOk);
    const Layout& layout = written.layout;
    EXPECT_EQ(document.channelCount, c.channels);
    EXPECT_EQ(document.bitDepth, c.depth);
    EXPECT_EQ(document.colorMode, c.mode);
    EXPECT_EQ(document.colorTable != nullptr, c.mode == docwriter::IndexedMode);
    EXPECT_EQ(static_cast<std::size_t>(document.layerSectionStart) + document.layerSectionLength, layout.composite);
    ASSERT_EQ(static_cast<std::size_t>(document.layerCount), layout.layers.size());
    if (document.layerCount == 0) {
        EXPECT_EQ(static_cast<std::size_t>(Position()), layout.composite);
        return;
    }
    EXPECT_EQ(Position(), document.layerChannelDataStart);
    std::int64_t channelData = document.layerChannelDataStart;
    for (std::int16_t k = 0; k < document.layerCount; ++k) {
        EXPECT_EQ(static_cast<std::size_t>(channelData), layout.layers[k].channelData) << k;
        channelData += document.layers[k].channelDataTotal;
    }
    EXPECT_EQ(static_cast<std::size_t>(channelData), layout.composite);
}

Document BitmapWithLayer() {
    Document d = docwriter::Bitmap(9, 3);
    d.composite.planes = {Bytes(27, 1)};
    d.addLayer({0, 0, 3, 9}).channel(0, Bytes(27, 1), docwriter::Packed);
    return d;
}

Document Grey16() {
    Document d = docwriter::Grey(5, 4, 16);
    d.composite.planes = {docwriter::Plane(std::vector<std::uint16_t>(20, 0x1234))};
    d.resolution(96);
    return d;
}

Document RgbLayers() {
    Document d = docwriter::Rgb8(4, 2);
    d.composite.compression = docwriter::Packed;
    d.composite.planes = {Bytes(8, 1), Bytes(8, 2), Bytes(8, 3)};
    for (int k = 0; k < 3; ++k) {
        docwriter::Layer& layer = d.addLayer({0, k, 2, k + 2});
        layer.channel(-1, Bytes(4, 255)).channel(0, Bytes(4, 1), docwriter::Packed).channel(1, Bytes(4, 2));
        layer.channel(2, Bytes(4, 3)).name("layer " + std::to_string(k));
    }
    return d;
}

Document Rgb16Layer() {
    Document d = docwriter::Rgb16(2, 1);
    d.addLayer({0, 0, 1, 2}).channel(0, docwriter::Plane({0xFFFF, 0x0100})).blendingRanges(Bytes(42, 1));
    return d;
}

Document CmykMasked() {
    Document d = docwriter::Cmyk8(3, 3);
    docwriter::Layer& layer = d.addLayer({0, 0, 3, 3});
    for (std::int16_t id = 0; id < 4; ++id) layer.channel(id, Bytes(9, 50));
    layer.userMask({1, 1, 3, 3}, Bytes(4, 128), docwriter::Packed).inverted().dataLength(36);
    layer.extraSupplementary(Bytes(12, 0));
    return d;
}

Document DuotoneWithData() {
    Document d = docwriter::Duotone(2, 2);
    d.colorModeData.content = Bytes(1000, 9);
    d.resource(1000, Bytes(3, 1)).name = "odd";
    return d;
}

const KindCase kKindCases[] = {
    {"Bitmap", BitmapWithLayer, 1, 1, docwriter::BitmapMode},
    {"Grey16", Grey16, 1, 16, docwriter::GreyMode},
    {"Indexed", EveryPart, 1, 8, docwriter::IndexedMode},
    {"RgbLayers", RgbLayers, 3, 8, docwriter::RgbMode},
    {"Rgb16Layer", Rgb16Layer, 3, 16, docwriter::RgbMode},
    {"CmykMasked", CmykMasked, 4, 8, docwriter::CmykMode},
    {"Duotone", DuotoneWithData, 1, 8, docwriter::DuotoneMode},
};

INSTANTIATE_TEST_SUITE_P(Kinds, DocumentKindTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace parsertest
