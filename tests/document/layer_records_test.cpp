// The layer-and-mask section: skipping, layer records and what a failure leaves behind.
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "document/format_version.h"
#include "tests/document/layers_fixture.h"

namespace parsertest {
namespace {

using docwriter::Be32;
using docwriter::Bytes;
using docwriter::Document;
using docwriter::Layer;
using docwriter::Layout;
using imbrel::LayerRecord;

// Checks how the layer-and-mask section becomes an array of layer records in the document. Tests
// build a document with the writer, and LayersFixture reads it, optionally cut at a point taken
// from the written layout. The suites go from the outside in: skipping or entering the section,
// finding layers in a tagged block of a 16- or 32-bit document, the sign of the count, and the
// fields of one record. The failure suite and the closing tests cover ownership: a failed read
// leaves no array, and a new read replaces the old one.
constexpr docwriter::Rect kBounds = {1, 2, 3, 5};  // 2 rows, 3 columns

// Counts up from `first` and wraps after 255, so each byte's value tells its place: byte 299 of
// Range(300, 0) is 43.
Bytes Range(std::size_t count, std::uint8_t first) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// Empty stored data keeps many channel entries cheap; the entry's length is 0.
void AddEmptyChannels(Layer& layer, int count, std::int16_t id) {
    for (int i = 0; i < count; ++i) layer.addChannel(id, {}).data = Bytes{};
}

// One section and where reading it must end. `position` is called only after a success, which is
// why failing rows may pass nullptr.
struct SectionCase {
    const char* name;
    std::function<void(Document&)> build;
    ZelResult expected;
    std::int16_t layerCount;
    std::function<std::size_t(const Layout&)> position;  // where the stream stands after a success
    CutAt cut = nullptr;
};

class LayerSectionTest : public LayersFixture, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(LayerSectionTest, ReadsOrSkipsTheSection) {
    const SectionCase& c = GetParam();
    Document source = docwriter::Rgb8(3, 2);
    c.build(source);
    ASSERT_EQ(ReadLayersOf(source, c.cut), c.expected);
    const Layout& layout = written.layout;
    EXPECT_EQ(document.layerCount, c.layerCount);
    EXPECT_EQ(document.layers != nullptr, c.layerCount > 0);
    // The start and length are compared before the early return, so they must be set on failures
    // too, even when the layer info itself is cut.
    EXPECT_EQ(static_cast<std::size_t>(document.layerSectionStart), layout.layerSection);
    EXPECT_EQ(static_cast<std::size_t>(document.layerSectionLength), layout.composite - layout.layerSection);
    if (c.expected != kZelOk) return;
    const std::size_t position = c.position(layout);
    EXPECT_EQ(static_cast<std::size_t>(Position()), position);
    // Where records were read the channel data starts at the stream; a skipped section leaves it unwritten.
    const bool skipped = position == layout.composite;
    // A count of zero is not a skipped section: the reader got past the count, so the start of the
    // channel data is set although there are no layers.
    EXPECT_EQ(static_cast<std::size_t>(document.layerChannelDataStart), skipped ? 0 : position);
}

std::size_t SectionEnd(const Layout& layout) { return layout.composite; }
std::size_t ChannelData(const Layout& layout) { return layout.layerChannelData; }

const SectionCase kSectionCases[] = {
    {"NoLayerInfo", [](Document&) {}, kZelOk, 0, SectionEnd},
    {"FourBytes", [](Document& d) { d.layerSection.content = Bytes(4, 0xFF); }, kZelOk, 0, SectionEnd},
    {"InfoLengthTwo", [](Document& d) { d.layerSection.content = Bytes{0, 0, 0, 2, 0, 5, 0xEE, 0xEE}; }, kZelOk, 0,
     SectionEnd},
    {"InfoLengthZero", [](Document& d) { d.layerSection.content = Bytes{0, 0, 0, 0, 0, 5, 0xEE}; }, kZelOk, 0,
     SectionEnd},
    {"CountZero",
     [](Document& d) {
         // The stream stops behind the 4-byte info length and the 2-byte count, hence layerSection
         // + 6. The two extra bytes are not stepped over.
         d.layerCount(0);
         d.layerInfo.extra = Bytes(2, 0);
     },
     kZelOk, 0, [](const Layout& l) { return l.layerSection + 6; }},
    {"OneLayer", [](Document& d) { d.addLayer(kBounds).channel(0, Range(6, 1)); }, kZelOk, 1, ChannelData},
    {"CountMinusThreeIsThree",
     [](Document& d) {
         // A negative count stands for its absolute value, so -3 means three records. The sign is
         // kept apart, in negativeLayerCount.
         for (int i = 0; i < 3; ++i) d.addLayer(kBounds).channel(0, Range(6, 1));
         d.layerCount(-3);
     },
     kZelOk, 3, ChannelData},
    // -32768 has no positive counterpart in the 16-bit count.
    {"CountMinus32768",
     [](Document& d) {
         // Negating -32768 does not fit in 16 bits. The read must fail rather than go on with a
         // count that is still negative.
         d.addLayer(kBounds);
         d.layerCount(std::numeric_limits<std::int16_t>::min());
     },
     kZelErr_ReadFailed, 0, nullptr},
    {"InfoLengthCut", [](Document& d) { d.addLayer(kBounds); }, kZelErr_ReadFailed, 0, nullptr,
     [](const Layout& l) { return l.layerInfoLength + 3; }},
    {"CountCut", [](Document& d) { d.addLayer(kBounds); }, kZelErr_ReadFailed, 0, nullptr,
     [](const Layout& l) { return l.layerCount + 1; }},
};

INSTANTIATE_TEST_SUITE_P(Sections, LayerSectionTest, ::testing::ValuesIn(kSectionCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The layers a layer block gives a document of 16 or 32 bits whose layer info holds none.
struct BlockCase {
    const char* name;
    std::uint16_t depth;
    std::function<void(Document&)> build;
    ZelResult expected;
    std::vector<std::string> layerNames;  // of the layers read, in order
    CutAt cut = nullptr;
};

// Each case in both versions: a large document's layer block is signed "IMB8", with an 8-byte length.
class LayerBlockTest : public LayersFixture,
                       public ::testing::WithParamInterface<std::tuple<BlockCase, std::uint16_t>> {};

TEST_P(LayerBlockTest, TakesTheLayersOfTheFirstBlockOfTheDocumentsDepth) {
    const BlockCase& c = std::get<0>(GetParam());
    Document source = docwriter::Rgb8(3, 2).depth(c.depth).version(std::get<1>(GetParam()));
    c.build(source);
    // Reading starts at the layer section, so the header that holds the depth is not parsed. The
    // depth has to be set by hand, because it decides which block key is looked for.
    document.bitDepth = static_cast<std::int16_t>(c.depth);
    ASSERT_EQ(ReadLayersOf(source, c.cut), c.expected);
    const Layout& layout = written.layout;
    // An assertion, not an expectation: the loop below indexes the array and must not run past its
    // end.
    ASSERT_EQ(document.layerCount, static_cast<std::int16_t>(c.layerNames.size()));
    for (std::size_t k = 0; k < c.layerNames.size(); ++k) EXPECT_EQ(document.layers[k].name, c.layerNames[k]);
    if (c.expected != kZelOk) return;
    if (c.layerNames.empty()) {
        EXPECT_EQ(static_cast<std::size_t>(Position()), layout.composite) << "the stream ends at the section's end";
        return;
    }
    // The channel data lies after the records, wherever they are.
    EXPECT_EQ(static_cast<std::size_t>(document.layerChannelDataStart), layout.layerChannelData);
    // After the records the stream stands at the channel data, which for a layer block lies inside
    // that block.
    EXPECT_EQ(Position(), document.layerChannelDataStart);
}

// Two layers with a channel each; the channels store no rows, as any depth can hold that.
void AddTwoLayers(Document& d) {
    d.addLayer({0, 0, 3, 2}).name("one").channel(0, {});
    d.addLayer({1, 1, 4, 3}).name("two").channel(0, {}).channel(1, {});
}

// Moves the layers out of the layer info into a tagged block with this key. Blocks keep the order
// in which they are added, so a row that wants one ahead of the layers adds it before this call.
void LayersInBlock(Document& d, const char* key) {
    AddTwoLayers(d);
    d.layersInBlock(key);
}

// The data of a layer block holding one layer named `name`, as another document stores it.
Bytes LayerBlockData(const std::string& name, std::uint16_t depth) {
    // Writes a complete second document and cuts the block's data out of it. That document keeps
    // the writer's default version, so its channel entries do not have the 8-byte lengths of a
    // large one; the rows use the result only for blocks that must be passed over.
    Document other = docwriter::Rgb8(3, 2).depth(depth);
    other.addLayer({0, 0, 1, 1}).name(name).channel(0, {});
    other.layersInBlock("Ly16");
    const docwriter::Written w = other.write();
    // The data ends with the only channel of the only layer. With more layers or channels here,
    // the end would have to come from the last of them.
    const std::size_t end = w.layout.layers.at(0).channels.at(0).end;
    return Bytes(w.bytes.begin() + static_cast<std::ptrdiff_t>(w.layout.layerBlockData),
                 w.bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

const BlockCase kBlockCases[] = {
    {"Ly16InA16BitDocument", 16, [](Document& d) { LayersInBlock(d, "Ly16"); }, kZelOk, {"one", "two"}},
    {"Ly32InA32BitDocument", 32, [](Document& d) { LayersInBlock(d, "Ly32"); }, kZelOk, {"one", "two"}},
    {"Ly32InA16BitDocumentIsPassedOver", 16, [](Document& d) { LayersInBlock(d, "Ly32"); }, kZelOk, {}},
    {"Ly16InA32BitDocumentIsPassedOver", 32, [](Document& d) { LayersInBlock(d, "Ly16"); }, kZelOk, {}},
    {"Ly16InAn8BitDocumentIsNotLookedFor", 8, [](Document& d) { LayersInBlock(d, "Ly16"); }, kZelOk, {}},
    {"OtherBlocksAndPaddingBefore", 16,
     [](Document& d) {
         // Three blocks stand in the way: one with an unknown signature and an odd size of 5, one
         // with a similar key, and an empty one. None may end the walk, unlike the image
         // resources, where a size of zero does.
         d.taggedBlock("note", Bytes(5, 0x4C)).signature = "XXXX";
         d.taggedBlock("Ly24", Bytes(2, 0));
         d.taggedBlock("none", {});
         LayersInBlock(d, "Ly16");
     },
     kZelOk, {"one", "two"}},
    // The first version reads "IMB8" blocks as any other, with a 4-byte length; the writer follows.
    {"ANoteSignedIMB8Before", 16,
     [](Document& d) {
         d.taggedBlock("note", Bytes(6, 0x4C)).signature = "IMB8";
         LayersInBlock(d, "Ly16");
     },
     kZelOk, {"one", "two"}},
    {"ALayerBlockSignedIMBR", 16,
     [](Document& d) {
         // The block exists only once LayersInBlock has added it, so the signature is changed
         // afterwards. Index 0 is the layer block because no other block was added.
         LayersInBlock(d, "Ly16");
         d.taggedBlockAt(0).signature = "IMBR";
     },
     kZelOk, {"one", "two"}},
    {"GlobalMaskInfoBefore", 16,
     [](Document& d) {
         // The global mask info lies between the layer info and the tagged blocks. Its 13 bytes
         // must be stepped over by their own length, or the first block head would be read from
         // the wrong place.
         d.globalMaskInfo.content = Bytes(13, 0x55);
         LayersInBlock(d, "Ly16");
     },
     kZelOk, {"one", "two"}},
    {"ABlockReachingPastTheSectionEndsTheWalk", 16,
     [](Document& d) {
         // The block holds 4 bytes but claims 4096, past the section's end. The walk stops there
         // without an error, so the layer block behind it is not found.
         d.taggedBlock("long", Bytes(4, 0)).lengthField = 0x1000;
         LayersInBlock(d, "Ly16");
     },
     kZelOk, {}},
    {"TheLayerBlockReachingPastTheSectionIsNotRead", 16,
     [](Document& d) {
         LayersInBlock(d, "Ly16");
         // Only 30 bytes of the section are left, fewer than the layer block claims. The block is
         // left alone instead of being read up to the cut, and the document simply has no layers.
         d.layerSection.cut = 30;
     },
     kZelOk, {}},
    {"GlobalMaskInfoReachingPastTheSection", 16,
     [](Document& d) {
         d.globalMaskInfo.length = 0x10000;
         LayersInBlock(d, "Ly16");
     },
     kZelOk, {}},
    {"NoRoomForTheGlobalMaskInfo", 16, [](Document& d) { d.layerInfo.content = Bytes{0, 0}; }, kZelOk, {}},
    {"LayerInfoOfLengthTwo", 16,
     [](Document& d) {
         // Two bytes of layer info count as no layer info, even though they say 3. No records are
         // tried and the search moves on to the tagged blocks.
         d.layerInfo.content = Bytes{0, 3};
         LayersInBlock(d, "Ly16");
     },
     kZelOk, {"one", "two"}},
    {"LayerInfoOfCountZero", 16,
     [](Document& d) {
         d.layerInfo.content = Bytes{0, 0, 0, 0};
         LayersInBlock(d, "Ly16");
     },
     kZelOk, {"one", "two"}},
    {"LayerInfoRecordsWinOverTheBlock", 16,
     [](Document& d) {
         // Both places hold layers. The names show which was used: the block's only layer is
         // called "from the block" and must not appear.
         AddTwoLayers(d);
         d.taggedBlock("Ly16", LayerBlockData("from the block", 16));
     },
     kZelOk, {"one", "two"}},
    {"TheFirstOfTwoLayerBlocks", 16,
     [](Document& d) {
         LayersInBlock(d, "Ly16");
         d.taggedBlock("Ly16", LayerBlockData("second block", 16));
     },
     kZelOk, {"one", "two"}},
    {"ABlockTooShortForItsCountHoldsNoLayers", 16,
     [](Document& d) {
         // One byte cannot hold the 2-byte count. The first block with the right key still settles
         // the matter, so the second one, which has a layer, is not tried.
         d.taggedBlock("Ly16", Bytes{0});
         d.taggedBlock("Ly16", LayerBlockData("second block", 16));
     },
     kZelOk, {}},
    {"ABlockCountOfMinusTwo", 16,
     [](Document& d) {
         LayersInBlock(d, "Ly16");
         d.layerCount(-2);
     },
     kZelOk, {"one", "two"}},
    {"ABadRecordInTheBlockFailsTheSection", 16,
     [](Document& d) {
         // The first record of the block is good and the second has a wrong signature. The whole
         // section fails and the layer already read is dropped, hence the empty name list.
         LayersInBlock(d, "Ly16");
         d.layerAt(1).blendSignature("IMBX");
     },
     kZelErr_ReadFailed, {}},
    {"CutInsideABlockHead", 16, [](Document& d) { LayersInBlock(d, "Ly16"); }, kZelErr_ReadFailed, {},
     [](const Layout& l) { return l.taggedBlocks[0] + 7; }},
    {"CutInsideTheGlobalMaskInfoLength", 16, [](Document& d) { LayersInBlock(d, "Ly16"); }, kZelErr_ReadFailed, {},
     [](const Layout& l) { return l.globalMaskInfo + 2; }},
};

// The name of a case run in each version.
template <class Case>
std::string VersionedName(const ::testing::TestParamInfo<std::tuple<Case, std::uint16_t>>& instance) {
    // Combine runs each row once per version, and gtest needs distinct test names, so the version
    // is appended, as in "Ly16InA16BitDocument_Version1".
    return std::string(std::get<0>(instance.param).name) + "_Version" + std::to_string(std::get<1>(instance.param));
}

const std::uint16_t kVersions[] = {1, docwriter::LargeVersion};

INSTANTIATE_TEST_SUITE_P(Blocks, LayerBlockTest, ::testing::Combine(::testing::ValuesIn(kBlockCases), ::testing::ValuesIn(kVersions)),
                         VersionedName<BlockCase>);

// Whether the layer info that holds the layers stores its count negated.
struct SignCase {
    const char* name;
    std::uint16_t depth;
    std::function<void(Document&)> build;
    std::uint8_t negative;
};

class LayerCountSignTest : public LayersFixture, public ::testing::WithParamInterface<SignCase> {};

TEST_P(LayerCountSignTest, IsTheSignOfTheCountThatHoldsTheLayers) {
    const SignCase& c = GetParam();
    document.bitDepth = static_cast<std::int16_t>(c.depth);
    // A document read before with a negated count leaves nothing of it behind.
    Document before = docwriter::Rgb8(3, 2);
    // The first read sets the flag to 1 on the same document object. Rows that expect 0 therefore
    // prove that the second read clears it, not just that it started at 0.
    AddTwoLayers(before);
    before.layerCount(-2);
    ASSERT_EQ(ReadLayersOf(before), kZelOk);
    ASSERT_EQ(document.negativeLayerCount, 1);

    Document source = docwriter::Rgb8(3, 2).depth(c.depth);
    c.build(source);
    // The result is ignored on purpose: one row fails on a bad record, and the flag is checked
    // after that as well.
    ReadLayersOf(source);
    EXPECT_EQ(document.negativeLayerCount, c.negative);
}

const SignCase kSignCases[] = {
    {"Positive", 8, AddTwoLayers, 0},
    {"Negated", 8,
     [](Document& d) {
         AddTwoLayers(d);
         d.layerCount(-2);
     },
     1},
    {"NoLayerInfo", 8, [](Document&) {}, 0},
    {"CountZero", 8, [](Document& d) { d.layerCount(0); }, 0},
    {"NegatedInTheLayerBlock", 16,
     [](Document& d) {
         LayersInBlock(d, "Ly16");
         d.layerCount(-2);
     },
     1},
    {"PositiveInTheLayerBlock", 16, [](Document& d) { LayersInBlock(d, "Ly16"); }, 0},
    {"NegatedInALayerBlockOfAnotherDepth", 16,
     [](Document& d) {
         // In a 16-bit document the "Ly32" block is passed over, and the sign of its count goes
         // with it.
         LayersInBlock(d, "Ly32");
         d.layerCount(-2);
     },
     0},
    {"NegatedInTheLayerInfoBeforeAPositiveBlock", 16,
     [](Document& d) {
         // The layer info holds records, so its count of -2 decides and the positive count in the
         // block is not looked at.
         AddTwoLayers(d);
         d.layerCount(-2);
         d.taggedBlock("Ly16", LayerBlockData("from the block", 16));
     },
     1},
    {"NegatedBeforeABadRecord", 8,
     [](Document& d) {
         // The count is negated, but the second record is bad. A failed read leaves the flag at 0,
         // in line with the empty layer array.
         AddTwoLayers(d);
         d.layerCount(-2);
         d.layerAt(1).blendSignature("IMBX");
     },
     0},
};

INSTANTIATE_TEST_SUITE_P(Signs, LayerCountSignTest, ::testing::ValuesIn(kSignCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// One record built by the writer and what the parser must make of it.
struct RecordCase {
    const char* name;
    std::function<void(Layer&)> build;
    std::function<void(const LayerRecord&)> check;
};

// Each case in both versions: a large document's channel entries have 8-byte lengths.
class LayerRecordTest : public LayersFixture,
                        public ::testing::WithParamInterface<std::tuple<RecordCase, std::uint16_t>> {};

// The second record proves the first ended exactly where its supplementary data ends.
TEST_P(LayerRecordTest, ReadsTheFields) {
    const RecordCase& c = std::get<0>(GetParam());
    Document source = docwriter::Rgb8(3, 2).version(std::get<1>(GetParam()));
    // The record under test gets kBounds, so its raw channels hold 2 * 3 = 6 bytes. Every check of
    // the layer that follows depends on this record being stepped over exactly.
    c.build(source.addLayer(kBounds));
    source.addLayer({10, 20, 30, 40}).channel(1, {}).opacity(77).name("next");
    ASSERT_EQ(ReadLayersOf(source), kZelOk);
    ASSERT_EQ(document.layerCount, 2);
    c.check(document.layers[0]);
    const LayerRecord& next = document.layers[1];
    EXPECT_EQ(next.top, 10);
    EXPECT_EQ(next.right, 40);
    EXPECT_EQ(next.opacity, 77);
    EXPECT_STREQ(next.name, "next");
    EXPECT_EQ(static_cast<std::size_t>(document.layerChannelDataStart), written.layout.layerChannelData);
    EXPECT_EQ(Position(), document.layerChannelDataStart);
}

// Expects kMaskRect and a default colour of 200, so a row must set both before using it. The last
// three arguments come from the flags: bit 0 makes the position relative, bit 1 disables the mask
// and bit 2 inverts it. Flags of 0x06 thus give 0, 0, 1.
void ExpectMask(const LayerRecord& r, std::uint8_t relative, std::uint8_t enabled, std::uint8_t inverted) {
    EXPECT_EQ(r.maskTop, -4);
    EXPECT_EQ(r.maskLeft, 6);
    EXPECT_EQ(r.maskBottom, 8);
    EXPECT_EQ(r.maskRight, 0x01020304);
    EXPECT_EQ(r.maskDefaultColor, 200);
    EXPECT_EQ(r.maskPositionRelative, relative);
    EXPECT_EQ(r.maskEnabled, enabled);
    EXPECT_EQ(r.maskInverted, inverted);
}

// Fields of a mask that was not read stay zero, maskEnabled included, although a mask stored with
// flags of 0 would be enabled.
void ExpectNoMask(const LayerRecord& r) {
    EXPECT_EQ(r.maskTop, 0);
    EXPECT_EQ(r.maskRight, 0);
    EXPECT_EQ(r.maskDefaultColor, 0);
    EXPECT_EQ(r.maskEnabled, 0);
    EXPECT_EQ(r.maskInverted, 0);
}

// The negative top checks that the sign survives, and the four different bytes of the right edge
// would expose a wrong byte order.
constexpr docwriter::Rect kMaskRect = {-4, 6, 8, 0x01020304};
constexpr docwriter::Rect kSecondRect = {1, -2, 3, 0x7FFFFFFF};

void ExpectSecondMask(const LayerRecord& r) {
    EXPECT_EQ(r.hasSecondMask, 1);
    EXPECT_EQ(r.secondMaskFlags, 0x04);
    EXPECT_EQ(r.secondMaskDefaultColor, 255);
    EXPECT_EQ(r.secondMaskTop, 1);
    EXPECT_EQ(r.secondMaskLeft, -2);
    EXPECT_EQ(r.secondMaskBottom, 3);
    EXPECT_EQ(r.secondMaskRight, 0x7FFFFFFF);
}

// Fills the part that ExpectSecondMask looks for and returns the mask, so rows can add parameters
// or shorten the data. The first part takes 18 bytes and the second another 18, which makes 36 the
// least length that holds both.
docwriter::Mask& WithSecondPart(docwriter::Mask& mask) {
    return mask.defaultColor(200).secondRect(kSecondRect).secondDefaultColor(255).secondFlags(0x04);
}

// Each density comes as a flag and a value, so a stored 0 can be told from none at all. When the
// flag is 0, the rows expect a value of 0 too.
void ExpectDensities(const LayerRecord& r, std::uint8_t hasUser, std::uint8_t user, std::uint8_t hasVector,
                     std::uint8_t vector) {
    EXPECT_EQ(r.hasUserDensity, hasUser);
    EXPECT_EQ(r.userDensity, user);
    EXPECT_EQ(r.hasVectorDensity, hasVector);
    EXPECT_EQ(r.vectorDensity, vector);
}

const RecordCase kRecordCases[] = {
    {"Bounds", [](Layer&) {},
     [](const LayerRecord& r) {
         // A layer with nothing set shows the writer's defaults. The blend key is packed with its
         // first character in the highest byte: 'n' is 0x6E, 'o' 0x6F, 'r' 0x72 and 'm' 0x6D.
         EXPECT_EQ(r.top, 1);
         EXPECT_EQ(r.left, 2);
         EXPECT_EQ(r.bottom, 3);
         EXPECT_EQ(r.right, 5);
         EXPECT_EQ(r.channelCount, 0);
         EXPECT_EQ(r.blendModeKey, 0x6E6F726Du);  // "norm"
         EXPECT_EQ(r.opacity, 255);
         EXPECT_EQ(r.visible, 1);
         EXPECT_EQ(r.name[0], '\0');
     }},
    {"ColourAndTransparencyChannels",
     [](Layer& l) { l.channel(-1, Range(6, 0)).channel(0, Range(6, 0)).channel(1, Range(6, 0)).channel(2, Range(6, 0)); },
     [](const LayerRecord& r) {
         EXPECT_EQ(r.channelCount, 4);
         // The channel with id -1 counts as a colour channel here; in the next row the user mask,
         // id -2, does not.
         EXPECT_EQ(r.colorChannelCount, 4);
         EXPECT_EQ(r.hasUserMask, 0);
         const std::int32_t ids[] = {-1, 0, 1, 2};
         for (int i = 0; i < 4; ++i) {
             EXPECT_EQ(r.channelIds[i], ids[i]);
             EXPECT_EQ(r.channelLengths[i], 2 + 6);  // compression word and raw rows
         }
         EXPECT_EQ(r.channelDataTotal, 4 * 8);
     }},
    {"UserMaskIsNotAColourChannel",
     [](Layer& l) { l.channel(-1, Range(6, 0)).channel(0, Range(6, 0)).userMask(kMaskRect, {}); },
     [](const LayerRecord& r) {
         EXPECT_EQ(r.channelCount, 3);
         EXPECT_EQ(r.colorChannelCount, 2);
         EXPECT_EQ(r.hasUserMask, 1);
         EXPECT_EQ(r.channelIds[2], -2);
     }},
    {"FortyChannelsStoreTheFirst32",
     [](Layer& l) {
         // Channel i stores i + 1 bytes, so each length names its entry and the sum over all 40 is
         // 820.
         for (int i = 0; i < 40; ++i) l.addChannel(static_cast<std::int16_t>(i), {}).data = Bytes(i + 1, 0);
     },
     [](const LayerRecord& r) {
         EXPECT_EQ(r.channelCount, 40);
         EXPECT_EQ(r.colorChannelCount, 40);
         for (int i = 0; i < 32; ++i) {
             EXPECT_EQ(r.channelIds[i], i);
             EXPECT_EQ(r.channelLengths[i], i + 1);
         }
         // The record keeps the ids and lengths of 32 channels, but the total must cover all 40,
         // or the next layer's channel data would be looked for too early. The blend key below
         // shows that the 8 entries not kept were still read past.
         EXPECT_EQ(r.channelDataTotal, 40 * 41 / 2);
         EXPECT_EQ(r.blendModeKey, 0x6E6F726Du);
     }},
    {"LargestChannelLength", [](Layer& l) { l.addChannel(0, {}).lengthField = 0x7FFFFFFF; },
     [](const LayerRecord& r) {
         // The largest int32 is accepted for one channel and for the record's total. One byte more
         // is refused, as ChannelDataBeyondLargestPosition below shows.
         EXPECT_EQ(r.channelLengths[0], 0x7FFFFFFF);
         EXPECT_EQ(r.channelDataTotal, 0x7FFFFFFF);
     }},
    {"LargestColourChannelCount",
     [](Layer& l) {
         // 32767 colour channels are the limit; the mask brings the total to 32768, which a signed
         // 16-bit field would turn negative. One more colour channel fails, as
         // MoreColourChannelsThanACountHolds shows.
         AddEmptyChannels(l, 32767, 0);
         AddEmptyChannels(l, 1, -2);
     },
     [](const LayerRecord& r) {
         EXPECT_EQ(r.channelCount, 32768);
         EXPECT_EQ(r.colorChannelCount, 32767);
         EXPECT_EQ(r.hasUserMask, 1);
     }},
    {"BlendKeyOpacityAndClipping", [](Layer& l) { l.blendMode("abcd").opacity(128).clipping(2); },
     [](const LayerRecord& r) {
         EXPECT_EQ(r.blendModeKey, 0x61626364u);
         EXPECT_EQ(r.opacity, 128);
         // Clipping is stored as 2 but comes out as 1: any nonzero byte is meant to act as a plain
         // yes.
         EXPECT_EQ(r.clipping, 1);
     }},
    {"FlagsOneProtectsAndShows", [](Layer& l) { l.flags(0x01); },
     [](const LayerRecord& r) {
         EXPECT_EQ(r.transparencyProtected, 1);
         EXPECT_EQ(r.visible, 1);
         EXPECT_EQ(r.clipping, 0);
     }},
    {"FlagsTwoHides", [](Layer& l) { l.flags(0x02).filler(0xFF); },
     [](const LayerRecord& r) {
         // Bit 1 means hidden, so `visible` is its inverse. The filler byte of 0xFF must not leak
         // into any field.
         EXPECT_EQ(r.transparencyProtected, 0);
         EXPECT_EQ(r.visible, 0);
     }},
    {"MaskOfTwentyBytes", [](Layer& l) { l.maskData(kMaskRect).defaultColor(200).flags(0x06); },
     [](const LayerRecord& r) { ExpectMask(r, 0, 0, 1); }},
    {"MaskRelativeAndEnabled", [](Layer& l) { l.maskData(kMaskRect).defaultColor(200).flags(0x01); },
     [](const LayerRecord& r) { ExpectMask(r, 1, 1, 0); }},
    {"MaskOfThirtySixBytes",
     [](Layer& l) {
         // The mask data is longer than its first part needs. The ranges and the name after it are
         // found only if the reader steps by the declared 36 bytes, not by what it used.
         l.maskData(kMaskRect).defaultColor(200).dataLength(36);
         l.blendingRanges(Range(8, 1)).name("after");
     },
     [](const LayerRecord& r) {
         ExpectMask(r, 0, 1, 0);
         EXPECT_EQ(r.blendRangeCount, 2);
         EXPECT_STREQ(r.name, "after");
     }},
    {"MaskFlagsAreKeptAsStored", [](Layer& l) { l.maskData(kMaskRect).defaultColor(200).flags(0x1E); },
     [](const LayerRecord& r) {
         // 0x1E sets bits 1 to 4: disabled, inverted, one bit without a field of its own here, and
         // the bit that announces parameters. The raw byte is kept beside the fields derived from
         // it.
         ExpectMask(r, 0, 0, 1);
         EXPECT_EQ(r.maskFlags, 0x1E);
         EXPECT_EQ(r.hasSecondMask, 0);
         ExpectDensities(r, 0, 0, 0, 0);  // bit 4 with a zero parameter byte
     }},
    {"SecondPart",
     [](Layer& l) {
         WithSecondPart(l.maskData(kMaskRect));
         l.name("after");
     },
     [](const LayerRecord& r) {
         ExpectMask(r, 0, 1, 0);
         ExpectSecondMask(r);
         ExpectDensities(r, 0, 0, 0, 0);
         EXPECT_STREQ(r.name, "after");
     }},
    {"MaskOfThirtyFiveBytesHasNoSecondPart",
     [](Layer& l) { WithSecondPart(l.maskData(kMaskRect)).dataLength(35); },
     [](const LayerRecord& r) {
         // One byte short of the 36 that both parts need. No piece of the second part may be
         // taken, so its right edge stays 0 too.
         ExpectMask(r, 0, 1, 0);
         EXPECT_EQ(r.hasSecondMask, 0);
         EXPECT_EQ(r.secondMaskRight, 0);
     }},
    {"DensitiesWithoutASecondPart",
     [](Layer& l) { l.maskData(kMaskRect).defaultColor(200).vectorDensity(50).userDensity(100); },
     [](const LayerRecord& r) {
         // Without a second part, the parameters follow the first part's 18 bytes directly.
         ExpectMask(r, 0, 1, 0);
         EXPECT_EQ(r.hasSecondMask, 0);
         ExpectDensities(r, 1, 100, 1, 50);
     }},
    {"EveryParameterAfterTheSecondPart",
     [](Layer& l) {
         // The two feathers have no field in the checks, but each must be stepped over by its own
         // size, or the vector density behind the first one would be read from the wrong byte.
         WithSecondPart(l.maskData(kMaskRect)).userDensity(10).userFeather(1.5).vectorDensity(20).vectorFeather(2);
         l.name("after");
     },
     [](const LayerRecord& r) {
         ExpectSecondMask(r);
         EXPECT_EQ(r.maskFlags, 0x10);
         ExpectDensities(r, 1, 10, 1, 20);
         EXPECT_STREQ(r.name, "after");
     }},
    {"LongerMaskDataWithParameters",
     [](Layer& l) {
         WithSecondPart(l.maskData(kMaskRect)).vectorDensity(20).dataLength(80);
         l.name("after");
     },
     [](const LayerRecord& r) {
         ExpectSecondMask(r);
         ExpectDensities(r, 0, 0, 1, 20);
         EXPECT_STREQ(r.name, "after");
     }},
    {"VectorDensityAfterAUserFeather", [](Layer& l) { l.maskData(kMaskRect).userFeather(3).vectorDensity(33); },
     [](const LayerRecord& r) { ExpectDensities(r, 0, 0, 1, 33); }},
    {"AFeatherCutByTheMaskLengthEndsTheParameters",
     [](Layer& l) { l.maskData(kMaskRect).userFeather(1).vectorDensity(33).dataLength(26); },
     [](const LayerRecord& r) { ExpectDensities(r, 0, 0, 0, 0); }},
    {"ADensityCutByTheMaskLength", [](Layer& l) { l.maskData(kMaskRect).userDensity(9).vectorDensity(7).dataLength(20); },
     [](const LayerRecord& r) { ExpectDensities(r, 1, 9, 0, 0); }},
    {"ParametersWithoutFlagsBitFourAreNotRead",
     [](Layer& l) { WithSecondPart(l.maskData(kMaskRect)).userDensity(9).flags(0x00); },
     [](const LayerRecord& r) {
         // The second part depends on the length alone and is read. The parameters depend on bit 4
         // of the flags, which is clear, so the stored density of 9 is left out.
         ExpectSecondMask(r);
         ExpectDensities(r, 0, 0, 0, 0);
     }},
    // Mask data of 36 whose supplementary data ends after 30 of them: the first part only.
    {"SecondPartBeyondTheData",
     [](Layer& l) {
         // After the length come 16 bytes of bounds, the colour 200, flags of 0x10 and 12 bytes of
         // 0x01, 30 in all. Bit 4 is set and those bytes could pass for parameters, so the zero
         // densities show that they are not taken as such.
         Bytes data = Be32(36);
         const Bytes rect = Bytes{0xFF, 0xFF, 0xFF, 0xFC, 0, 0, 0, 6, 0, 0, 0, 8, 1, 2, 3, 4, 200, 0x10};
         data.insert(data.end(), rect.begin(), rect.end());
         data.insert(data.end(), 12, 0x01);
         l.supplementary(data);
     },
     [](const LayerRecord& r) {
         ExpectMask(r, 0, 1, 0);
         EXPECT_EQ(r.hasSecondMask, 0);
         ExpectDensities(r, 0, 0, 0, 0);
     }},
    {"MaskOfNineteenBytesIsNotRead",
     [](Layer& l) {
         // Below 20 bytes no mask field is read, though the first part would need only 18. The 19
         // bytes are still stepped over, which the name confirms.
         l.maskData(kMaskRect).defaultColor(200).dataLength(19);
         l.name("x");
     },
     [](const LayerRecord& r) {
         ExpectNoMask(r);
         EXPECT_STREQ(r.name, "x");
     }},
    {"NoMaskData", [](Layer& l) { l.name("plain"); },
     [](const LayerRecord& r) {
         ExpectNoMask(r);
         EXPECT_STREQ(r.name, "plain");
     }},
    {"TenBlendingRanges", [](Layer& l) { l.blendingRanges(Range(40, 1)).name("n"); },
     [](const LayerRecord& r) {
         // A range entry is 4 bytes, so 40 bytes make 10 entries.
         EXPECT_EQ(r.blendRangeCount, 10);
         EXPECT_EQ(0, std::memcmp(r.blendRanges, Range(40, 1).data(), 40));
         EXPECT_STREQ(r.name, "n");
     }},
    // The two bytes that make no whole entry are passed over; the name follows all 42.
    {"FortyTwoBytesOfRanges", [](Layer& l) { l.blendingRanges(Range(42, 1)).name("tail"); },
     [](const LayerRecord& r) {
         EXPECT_EQ(r.blendRangeCount, 10);
         EXPECT_EQ(r.blendRanges[39], 40);
         EXPECT_STREQ(r.name, "tail");
     }},
    {"RangesBeyondThe66thArePassedOver", [](Layer& l) { l.blendingRanges(Range(300, 0)).name("far"); },
     [](const LayerRecord& r) {
         // 300 bytes hold 75 entries, of which the record keeps 66, or 264 bytes. The name is
         // found only if all 300 are stepped over.
         EXPECT_EQ(r.blendRangeCount, 66);
         EXPECT_EQ(0, std::memcmp(r.blendRanges, Range(264, 0).data(), 264));
         EXPECT_STREQ(r.name, "far");
     }},
    {"NameOfFiveIsPadded", [](Layer& l) { l.name("abcde"); },
     [](const LayerRecord& r) { EXPECT_STREQ(r.name, "abcde"); }},
    {"NameOf255", [](Layer& l) { l.name(std::string(255, 'z')); },
     [](const LayerRecord& r) { EXPECT_EQ(std::string(r.name), std::string(255, 'z')); }},
    {"NameLongerThanTheDataStaysEmpty", [](Layer& l) { l.name("abc").nameLengthByte(4); },
     [](const LayerRecord& r) { EXPECT_STREQ(r.name, ""); }},
    {"NameFillingTheDataExactly", [](Layer& l) { l.name("abc").nameLengthByte(3); },
     [](const LayerRecord& r) { EXPECT_STREQ(r.name, "abc"); }},
    {"NoSupplementaryData", [](Layer& l) { l.supplementary({}); },
     [](const LayerRecord& r) {
         ExpectNoMask(r);
         EXPECT_EQ(r.blendRangeCount, 0);
         EXPECT_STREQ(r.name, "");
     }},
    {"ThreeBytesAreNotRead", [](Layer& l) { l.supplementary({0xFF, 0xFF, 0xFF}); },
     [](const LayerRecord& r) { EXPECT_EQ(r.blendRangeCount, 0); }},
    // Four bytes skip the mask step and are the blending ranges length.
    {"FourBytesAreTheRangesLength", [](Layer& l) { l.supplementary(Be32(0)); },
     [](const LayerRecord& r) {
         ExpectNoMask(r);
         EXPECT_EQ(r.blendRangeCount, 0);
         EXPECT_STREQ(r.name, "");
     }},
    {"RangesReachingPastTheDataStopAtItsEnd",
     [](Layer& l) {
         // A mask length of 0, then a ranges length of 400 with only 10 bytes behind it. Those
         // make two whole entries, and since nothing is left after them the name stays empty.
         Bytes data = Be32(0);
         const Bytes ranges = Be32(400);
         data.insert(data.end(), ranges.begin(), ranges.end());
         const Bytes entries = Range(10, 1);
         data.insert(data.end(), entries.begin(), entries.end());
         l.supplementary(data);
     },
     [](const LayerRecord& r) {
         EXPECT_EQ(r.blendRangeCount, 2);
         EXPECT_EQ(r.blendRanges[7], 8);
         EXPECT_STREQ(r.name, "");
     }},
    // A mask data length of 20 with only 6 bytes of supplementary data after it: the mask fields
    // would lie beyond the data, so they are not read.
    {"MaskBeyondTheData",
     [](Layer& l) {
         Bytes data = Be32(20);
         const Bytes fields = Bytes(6, 0xAB);
         data.insert(data.end(), fields.begin(), fields.end());
         l.supplementary(data);
     },
     [](const LayerRecord& r) { ExpectNoMask(r); }},
};

INSTANTIATE_TEST_SUITE_P(Records, LayerRecordTest,
                         ::testing::Combine(::testing::ValuesIn(kRecordCases), ::testing::ValuesIn(kVersions)),
                         VersionedName<RecordCase>);

struct FailureCase {
    const char* name;
    std::function<void(Document&)> build;
    CutAt cut = nullptr;
};

// Runs documents that fail at different depths of a record, and checks the result and the empty
// document together.
class LayerFailureTest : public LayersFixture, public ::testing::WithParamInterface<FailureCase> {};

// Whatever fails inside the records, the array goes back before the section returns.
TEST_P(LayerFailureTest, GivesTheArrayBack) {
    Document source = docwriter::Rgb8(3, 2);
    GetParam().build(source);
    EXPECT_EQ(ReadLayersOf(source, GetParam().cut), kZelErr_ReadFailed);
    ExpectNoLayers();
}

// The first layer has a channel, a mask, ranges and a name, so each cut point in the table falls
// inside a part that has bytes. The second layer lets a failure come after a record was read in
// full.
void TwoLayers(Document& d) {
    d.addLayer(kBounds).channel(0, Range(6, 1)).maskData(kMaskRect);
    d.layerAt(0).blendingRanges(Range(8, 0)).name("first");
    d.addLayer(kBounds).channel(0, Range(6, 1)).name("second");
}

// The order matters to the cut points: the Unicode name is added second, so the table finds it as
// blocks.at(1).
void WithBlocks(Document& d) { d.layerAt(0).fill(5).unicodeName(u"abcdef"); }

// Two layers, with an edit to them, in a file that ends at a point of the written layout.
FailureCase CutTwoLayers(const char* name, CutAt cut, std::function<void(Document&)> edit = nullptr) {
    // The edit is captured by value, because the table keeps this lambda long after the call has
    // returned. The cut is worked out later, from the layout of the edited document.
    return {name,
            [edit](Document& d) {
                TwoLayers(d);
                // The edit runs after TwoLayers because it reaches for layerAt(0). Most rows leave
                // it empty, and calling an empty std::function throws.
                if (edit) edit(d);
            },
            std::move(cut)};
}

const FailureCase kFailureCases[] = {
    {"BadSecondSignature",
     [](Document& d) {
         // The first record is read in full before the second fails, so there is an array to give
         // back.
         TwoLayers(d);
         d.layerAt(1).blendSignature("IMBX");
     }},
    CutTwoLayers("CutInsideTheBounds", [](const Layout& l) { return l.layers[0].record + 6; }),
    CutTwoLayers("CutInsideTheChannelEntries", [](const Layout& l) { return l.layers[0].channelEntries + 3; }),
    CutTwoLayers("CutInsideTheSignature", [](const Layout& l) { return l.layers[0].blendSignature + 2; }),
    CutTwoLayers("CutInsideTheBlendFields", [](const Layout& l) { return l.layers[0].blendSignature + 9; }),
    CutTwoLayers("CutInsideTheSupplementaryLength", [](const Layout& l) { return l.layers[0].supplementaryLength + 1; }),
    CutTwoLayers("CutInsideTheMaskLength", [](const Layout& l) { return l.layers[0].maskData + 2; }),
    CutTwoLayers("CutInsideTheMaskFields", [](const Layout& l) { return l.layers[0].maskData + 10; }),
    CutTwoLayers("CutInsideTheRangesLength", [](const Layout& l) { return l.layers[0].blendingRanges + 3; }),
    CutTwoLayers("CutInsideTheRanges", [](const Layout& l) { return l.layers[0].blendingRanges + 6; }),
    CutTwoLayers("CutBeforeTheNameLength", [](const Layout& l) { return l.layers[0].name; }),
    CutTwoLayers("CutInsideTheSecondName", [](const Layout& l) { return l.layers[1].name + 3; }),
    CutTwoLayers("CutInsideAMaskParameter", [](const Layout& l) { return l.layers[0].maskData + 4 + 19; },
                 [](Document& d) { d.layerAt(0).maskData(kMaskRect).userDensity(1); }),
    CutTwoLayers("CutInsideARecordBlockHead", [](const Layout& l) { return l.layers[0].blocks.at(1) + 9; },
                 WithBlocks),
    CutTwoLayers("CutInsideAUnicodeName", [](const Layout& l) { return l.layers[0].blocks.at(1) + 17; }, WithBlocks),
    CutTwoLayers("CutInsideTheSecondSupplementaryLength",
                 [](const Layout& l) { return l.layers[1].supplementaryLength + 2; }),
    {"ChannelDataBeyondLargestPosition",
     [](Document& d) {
         // The lengths add up to 0x7FFFFFFF + 1 = 0x80000000. Each fits an int32 by itself, so the
         // check has to be on the sum, made without overflow.
         Layer& layer = d.addLayer(kBounds);
         layer.addChannel(0, {}).lengthField = 0x7FFFFFFF;
         layer.addChannel(1, {}).lengthField = 1;
     }},
    {"ChannelLengthWithTopBit", [](Document& d) { d.addLayer(kBounds).addChannel(0, {}).lengthField = 0x80000000u; }},
    {"MoreColourChannelsThanACountHolds", [](Document& d) { AddEmptyChannels(d.addLayer(kBounds), 32768, 0); }},
    {"SupplementaryDataBeyondLargestPosition",
     [](Document& d) { d.addLayer(kBounds).supplementaryLength(0xFFFFFFFFu); }},
};

INSTANTIATE_TEST_SUITE_P(Failures, LayerFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LayersFixture, SectionBeyondLargestPositionIsRefusedBeforeAnyAllocation) {
    Document source = docwriter::Rgb8(3, 2);
    source.addLayer(kBounds);
    const docwriter::Written w = source.write();
    Bytes bytes = w.bytes;
    const auto start = static_cast<std::uint32_t>(w.layout.layerSection);
    // Sets a length that ends the section at 2147483648, one past the largest int32. Only the
    // length word changes, so the refusal must come from the arithmetic and not from missing
    // bytes.
    docwriter::Overwrite(bytes, w.layout.layerSectionLength,
                         Be32(static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) - start + 1));
    Open(bytes, w.layout.layerSectionLength);
    EXPECT_EQ(imbrel::ReadLayerSection(document), kZelErr_ReadFailed);
    ExpectNoLayers();
    EXPECT_EQ(host.Counts().allocationsRequested, 0);
}

TEST_F(LayersFixture, SecondReadReplacesTheArray) {
    Document source = docwriter::Rgb8(3, 2);
    TwoLayers(source);
    ASSERT_EQ(ReadLayersOf(source), kZelOk);
    ASSERT_EQ(ReadLayersOf(source), kZelOk);
    EXPECT_EQ(document.layerCount, 2);
    // One live allocation after two reads means that the first array was released and not just
    // overwritten. The read of a document without layers then releases the second.
    EXPECT_EQ(host.Counts().liveAllocations, 1);
    ASSERT_EQ(ReadLayersOf(docwriter::Rgb8(3, 2)), kZelOk);
    ExpectNoLayers();
}

TEST_F(LayersFixture, RecordReadDirectlyLeavesTheStreamAtItsEnd) {
    Document source = docwriter::Rgb8(3, 2);
    TwoLayers(source);
    const docwriter::Written w = source.write();
    Open(w.bytes, w.layout.layers[0].record);
    LayerRecord record;
    // The position goes in by reference and must start out equal to the stream's own. The reader
    // moves both to the record's end.
    std::int64_t position = static_cast<std::int64_t>(w.layout.layers[0].record);
    ASSERT_EQ(imbrel::ReadLayerRecord(record, position, document), kZelOk);
    EXPECT_EQ(static_cast<std::size_t>(position), w.layout.layers[0].recordEnd);
    EXPECT_EQ(Position(), position);
    EXPECT_STREQ(record.name, "first");
    // The same record object is used again without clearing it, so the name must come out as
    // "second" with nothing left of "first". Stream and position are set anew for the second
    // record.
    position = static_cast<std::int64_t>(w.layout.layers[1].record);
    Open(w.bytes, w.layout.layers[1].record);
    ASSERT_EQ(imbrel::ReadLayerRecord(record, position, document), kZelOk);
    EXPECT_STREQ(record.name, "second");
}

TEST_F(LayersFixture, WrongSignatureIsNotThisFormatForTheRecord) {
    Document source = docwriter::Rgb8(3, 2);
    source.addLayer(kBounds).blendSignature("RBMI");
    const docwriter::Written w = source.write();
    Open(w.bytes, w.layout.layers[0].record);
    LayerRecord record;
    std::int64_t position = static_cast<std::int64_t>(w.layout.layers[0].record);
    // Read directly, a wrong signature has its own error code. Through the section the same kind
    // of fault comes out as kZelErr_ReadFailed, as BadSecondSignature expects.
    EXPECT_EQ(imbrel::ReadLayerRecord(record, position, document), kZelErr_NotThisFormat);
}

}  // namespace
}  // namespace parsertest
