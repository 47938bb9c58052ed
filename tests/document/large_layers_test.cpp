// The layer-and-mask section of large documents: 8-byte lengths that are skipped, read, or refused
// when no stream position can reach them, never cut to 32 bits.
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "tests/document/layers_fixture.h"

namespace parsertest {
namespace {

using docwriter::Bytes;
using docwriter::Document;
using docwriter::Layout;

constexpr docwriter::Rect kBounds = {1, 2, 3, 5};  // 2 rows, 3 columns
constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;
constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();

Document Large(std::uint16_t depth = 8) {
    Document doc = docwriter::Rgb8(3, 2).depth(depth);
    doc.version(docwriter::LargeVersion);
    return doc;
}

void OneLayer(Document& d) { d.addLayer(kBounds).name("one").channel(0, Bytes(6, 1)); }

// Two layers in the layer block of a 16-bit document, after a note signed "IMB8" of this length.
void LayersAfterANoteOfLength(Document& d, std::uint64_t length) {
    d.taggedBlock("note", Bytes(4, 0)).signature = "IMB8";
    d.taggedBlockAt(0).lengthField = length;
    d.addLayer(kBounds).name("one").channel(0, {});
    d.addLayer(kBounds).name("two").channel(0, {});
    d.layersInBlock("Ly16");
}

struct LargeCase {
    const char* name;
    std::uint16_t depth;
    std::function<void(Document&)> build;
    ZelResult expected;
    std::int16_t layerCount;
    std::function<std::size_t(const Layout&)> position;  // where the stream stands after a success
};

void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

class LargeSectionTest : public LayersFixture, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LargeSectionTest, ReadsSkipsOrRefusesTheSection) {
    const LargeCase& c = GetParam();
    Document source = Large(c.depth);
    c.build(source);
    document.bitDepth = static_cast<std::int16_t>(c.depth);
    ASSERT_EQ(ReadLayersOf(source), c.expected);
    EXPECT_EQ(document.layerCount, c.layerCount);
    if (c.expected != kZelOk) {
        ExpectNoLayers();
        return;
    }
    EXPECT_EQ(static_cast<std::size_t>(document.layerSectionStart), written.layout.layerSection);
    EXPECT_EQ(static_cast<std::size_t>(Position()), c.position(written.layout));
}

std::size_t SectionEnd(const Layout& layout) { return layout.composite; }
std::size_t ChannelData(const Layout& layout) { return layout.layerChannelData; }

const LargeCase kLargeCases[] = {
    {"NoLayerInfo", 8, [](Document&) {}, kZelOk, 0, SectionEnd},
    // Room for the 8-byte layer info length and nothing else: skipped, as 4 bytes are in the first version.
    {"EightBytesAreSkipped", 8, [](Document& d) { d.layerSection.content = Bytes(8, 0xFF); }, kZelOk, 0, SectionEnd},
    {"InfoLengthTwo", 8,
     [](Document& d) {
         d.layerSection.content = docwriter::Be64(2);
         d.layerSection.extra = Bytes{0, 5, 0xEE, 0xEE};
     },
     kZelOk, 0, SectionEnd},
    {"OneLayer", 8, OneLayer, kZelOk, 1, ChannelData},
    // Cut to 32 bits it would be 2, a layer info without records.
    {"AnInfoLengthBeyond32BitsIsRead", 8,
     [](Document& d) {
         OneLayer(d);
         d.layerInfo.length = k2To32 + 2;
     },
     kZelOk, 1, ChannelData},
    {"AnInfoLengthOfAllOnesWithRecords", 8,
     [](Document& d) {
         OneLayer(d);
         d.layerInfo.length = kAllOnes;
     },
     kZelOk, 1, ChannelData},
    // An info length beyond the section leaves no room for the layer block; none is looked for.
    {"AnInfoLengthOfAllOnesFindsNoLayerBlock", 16,
     [](Document& d) {
         LayersAfterANoteOfLength(d, 4);
         d.layerInfo.length = kAllOnes;
     },
     kZelOk, 0, SectionEnd},
    {"ANoteSignedIMB8IsPassedOverByItsLength", 16, [](Document& d) { LayersAfterANoteOfLength(d, 4); }, kZelOk, 2,
     ChannelData},
    // Cut to 32 bits it would be 4, and the layer block would follow.
    {"AnIMB8LengthBeyond32BitsEndsTheWalk", 16, [](Document& d) { LayersAfterANoteOfLength(d, k2To32 + 4); }, kZelOk,
     0, SectionEnd},
    {"AnIMB8LengthOfAllOnesEndsTheWalk", 16, [](Document& d) { LayersAfterANoteOfLength(d, kAllOnes); }, kZelOk, 0,
     SectionEnd},
    // Cut to 32 bits it would be 8, the channel's real length.
    {"AChannelLengthBeyond32Bits", 8,
     [](Document& d) { d.addLayer(kBounds).addChannel(0, Bytes(6, 1)).lengthField = k2To32 + 8; }, kZelErr_ReadFailed,
     0, nullptr},
    {"AChannelLengthOfAllOnes", 8, [](Document& d) { d.addLayer(kBounds).addChannel(0, {}).lengthField = kAllOnes; },
     kZelErr_ReadFailed, 0, nullptr},
    // Many lengths just within reach each, beyond it together; their sum must not wrap either.
    {"ChannelLengthsBeyondReachTogether", 8,
     [](Document& d) {
         docwriter::Layer& layer = d.addLayer(kBounds);
         for (int i = 0; i < 40; ++i) layer.addChannel(0, {}).lengthField = 0x7FFFFFFF;
     },
     kZelErr_ReadFailed, 0, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Large, LargeSectionTest, ::testing::ValuesIn(kLargeCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Section lengths that no stream position reaches fail before anything is allocated, however few
// bytes they would be cut to.
TEST_F(LayersFixture, LargeSectionLengthsBeyondReachAreRefused) {
    Document source = Large();
    OneLayer(source);
    const docwriter::Written w = source.write();
    const std::uint64_t real = w.layout.composite - w.layout.layerSection;
    for (const std::uint64_t length : {k2To32 + real, std::uint64_t{0x80000000}, kAllOnes}) {
        SCOPED_TRACE(length);
        Bytes bytes = w.bytes;
        docwriter::Overwrite(bytes, w.layout.layerSectionLength, docwriter::Be64(length));
        Open(bytes, w.layout.layerSectionLength);
        document.version = docwriter::LargeVersion;
        EXPECT_EQ(imbrel::ReadLayerSection(document), kZelErr_ReadFailed);
        EXPECT_EQ(host.Counts().allocationsRequested, 0);
        ExpectNoLayers();
    }
}

}  // namespace
}  // namespace parsertest
