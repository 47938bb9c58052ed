// Adjustment layers found by the walk over a record's blocks: the deciding blocks placed, their
// kind and case kept in the record, the memory for their data given back, and their settings read
// again from the stream as the compositor reads them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "compose/adjustment_source.h"
#include "document/color_modes.h"
#include "document/format_version.h"
#include "document/layer_records.h"
#include "tests/document/parser_session.h"
#include "tests/support/adjustment_blocks.h"
#include "tests/support/document_writer.h"

namespace parsertest {
namespace {

using docwriter::Bytes;
using docwriter::Document;
using imbrel::AdjustmentCase;
using imbrel::AdjustmentKind;
using imbrel::AdjustmentSettings;
using imbrel::LayerRecord;

// Writes small documents, runs ReadLayerSection over them, and compares the adjustment fields of
// the records with the places the writer noted. A table of cases drives one parameterised test of
// the walk; a second fixture covers refused memory, a cut file and settings read again. A record
// keeps offsets and lengths of its blocks, so reading again needs the stream still open. Both
// fixtures hold the written document in `written`, and the first one's DataAt and DataLength take
// the expected places from its layout, so the section must be read before they are called.
constexpr std::size_t kBlockHead = 12;       // signature, key, 4-byte length
constexpr std::size_t kLargeBlockHead = 16;  // "IMB8": an 8-byte length

// One curve, for list 1, with its points stored output first: {200, 100} is read back as input 100
// and output 200. The other lists are left out and read back with a count of 0.
Bytes CurvesData() {
    docwriter::CurvesBlock block;
    block.lists = {{1, {{0, 0}, {200, 100}, {255, 255}}, std::nullopt}};
    return block.data();
}

// The defaults differ from those of BrightnessFields, 30 and -40 against -23 and 19, so the values
// read back tell which of the two blocks they came from.
Bytes BrightnessDescriptor(bool useLegacy, std::int32_t brightness = 30, std::int32_t contrast = -40) {
    docwriter::BrightnessDescriptor descriptor;
    descriptor.items = docwriter::BrightnessItems(brightness, contrast, useLegacy);
    return descriptor.data();
}

Bytes BrightnessFields(std::int16_t brightness = -23, std::int16_t contrast = 19) {
    docwriter::BrightnessBlock block;
    block.brightness = brightness;
    block.contrast = contrast;
    return block.data();
}

// A levels block of version 2 cut inside its records.
Bytes LevelsCutAt(std::size_t length) {
    Bytes data = docwriter::LevelsBlock{}.data();
    // Cuts only while `length` is below the full size; a greater one would pad the block with
    // zeros instead.
    data.resize(length);
    return data;
}

Bytes Posterize(std::uint16_t levels) { return docwriter::LevelBlock{levels, {0, 0}}.data(); }

// One above the enumerator, which leaves 0 in the record to mean that the layer is not an
// adjustment layer.
std::uint8_t KindField(AdjustmentKind kind) { return static_cast<std::uint8_t>(1 + static_cast<int>(kind)); }

Document OfMode(std::uint16_t mode, std::uint16_t depth) {
    // One channel for each colour of the mode: four for CMYK, three for RGB and Lab, and one for
    // the others used here, namely greyscale, duotone, indexed and bitmap.
    const std::uint16_t channels = mode == docwriter::CmykMode ? 4 : mode == docwriter::RgbMode || mode == docwriter::LabMode ? 3 : 1;
    return Document(mode, depth, 3, 2, channels);
}

// Layer 0 is built by the case; the deciding block and the "Abri" beside it are given by their index
// among layer 0's blocks.
struct Expected {
    std::optional<AdjustmentKind> kind;  // none: not an adjustment layer, every field 0
    AdjustmentCase outcome = AdjustmentCase::Exact;
    // Counts all blocks of the layer in writing order, unknown keys included: behind one "odd!"
    // block the deciding index is 1.
    int deciding = 0;
    // When empty, the test requires the second place and length to be 0, not merely unchecked.
    std::optional<int> second = std::nullopt;
    bool dataRead = true;  // its data was read into memory from the allocator
};

// One row of the table. `build` adds layer 0 and nothing else, since the test appends the layer
// after it. Rows are filled by position, so the fields must keep their order, and those with usual
// values come last so that a row can leave them out.
struct WalkCase {
    const char* name;
    std::function<void(Document&)> build;
    Expected expected;
    std::uint16_t mode = docwriter::RgbMode;
    std::uint16_t depth = 8;
    std::uint16_t version = 1;
};

class AdjustmentWalkTest : public ParserTest, public ::testing::WithParamInterface<WalkCase> {
protected:
    ZelResult ReadLayers(const Document& source) {
        // Kept in the fixture because DataAt and DataLength look up the layout after the section
        // has been read.
        written = source.write();
        Open(written.bytes, written.layout.layerSectionLength);
        // Reading starts at the layer section, past the header, so what the header would have
        // supplied is set by hand. It must agree with the mode, depth and version the writer was
        // given.
        document.version = static_cast<std::int16_t>(GetParam().version);
        document.colorMode = GetParam().mode;
        document.bitDepth = static_cast<std::int16_t>(GetParam().depth);
        return imbrel::ReadLayerSection(document);
    }

    // Where the data of layer 0's block `index` lies in the written bytes.
    std::int64_t DataAt(int index) const {
        const std::size_t block = written.layout.layers.at(0).blocks.at(static_cast<std::size_t>(index));
        // The signature tells how long the head is: for a block at offset 100 the data starts at
        // 112, or at 116 when the signature is "IMB8".
        const bool large = std::string(written.bytes.begin() + static_cast<std::ptrdiff_t>(block),
                                       written.bytes.begin() + static_cast<std::ptrdiff_t>(block) + 4) == "IMB8";
        return static_cast<std::int64_t>(block + (large ? kLargeBlockHead : kBlockHead));
    }

    // The length of that data, from the offsets of the blocks around it.
    std::uint32_t DataLength(int index) const {
        const docwriter::LayerLayout& layer = written.layout.layers.at(0);
        const auto next = static_cast<std::size_t>(index) + 1;
        // The last block has no successor and ends with the record. Whatever the writer puts
        // between two blocks counts toward the first one's length.
        const std::size_t end = next < layer.blocks.size() ? layer.blocks[next] : layer.recordEnd;
        return static_cast<std::uint32_t>(end - static_cast<std::size_t>(DataAt(index)));
    }

    docwriter::Written written;
};

// Checks the whole set of fields, so a walk that noted a block and then found the layer to be no
// adjustment layer must not leave part of it behind.
void ExpectNoAdjustment(const LayerRecord& r) {
    EXPECT_EQ(r.adjustmentKind, 0);
    EXPECT_EQ(r.adjustmentCase, 0);
    EXPECT_EQ(r.adjustmentKey, 0u);
    EXPECT_EQ(r.adjustmentAt, 0);
    EXPECT_EQ(r.adjustmentLength, 0u);
    EXPECT_EQ(r.adjustmentSecondAt, 0);
    EXPECT_EQ(r.adjustmentSecondLength, 0u);
}

// A second record after the adjustment layer proves the stream stood where the next record begins.
TEST_P(AdjustmentWalkTest, KeepsTheKindCaseAndPlaces) {
    const WalkCase& c = GetParam();
    Document source = OfMode(c.mode, c.depth);
    // Tells the writer; ReadLayers gives the reader the same version from the case.
    if (c.version == docwriter::LargeVersion) source.version(docwriter::LargeVersion);
    // Must run before the next layer is added, because the checks and DataAt take the case's layer
    // to be number 0.
    c.build(source);
    source.addLayer({1, 1, 2, 2}).name("next").fill(9);
    // Fatal, like the count after it: the lines below index layers that would not exist after a
    // failed read.
    ASSERT_EQ(ReadLayers(source), kZelOk);
    ASSERT_EQ(document.layerCount, 2);
    EXPECT_STREQ(document.layers[1].name, "next");
    EXPECT_EQ(document.layers[1].fill, 9);
    ExpectNoAdjustment(document.layers[1]);
    // After both records the stream has to stand right at the start of the channel data.
    EXPECT_EQ(Position(), document.layerChannelDataStart);
    // One request is for the layer array, and a second is made when block data is read. A case
    // without a kind expects one request, whatever the default of `dataRead` says.
    EXPECT_EQ(host.Counts().allocationsRequested, c.expected.kind && c.expected.dataRead ? 2 : 1);
    EXPECT_EQ(host.Counts().liveAllocations, 1) << "only the layer array is kept";

    const LayerRecord& r = document.layers[0];
    if (!c.expected.kind) {
        ExpectNoAdjustment(r);
        return;
    }
    EXPECT_EQ(r.adjustmentKind, KindField(*c.expected.kind));
    EXPECT_EQ(r.adjustmentCase, static_cast<std::uint8_t>(c.expected.outcome));
    EXPECT_EQ(r.adjustmentAt, DataAt(c.expected.deciding));
    EXPECT_EQ(r.adjustmentLength, DataLength(c.expected.deciding));
    if (c.expected.second) {
        EXPECT_EQ(r.adjustmentSecondAt, DataAt(*c.expected.second));
        EXPECT_EQ(r.adjustmentSecondLength, DataLength(*c.expected.second));
    } else {
        EXPECT_EQ(r.adjustmentSecondAt, 0);
        EXPECT_EQ(r.adjustmentSecondLength, 0u);
    }
}

void Adjustment(Document& d, std::vector<std::pair<std::string, Bytes>> blocks) {
    d.adjustmentLayer("Adjustment", std::move(blocks));
}

std::function<void(Document&)> Blocks(std::vector<std::pair<std::string, Bytes>> blocks) {
    // Captures a copy, because the table outlives the argument. Adjustment takes its own copy in
    // turn, so the function can be called again.
    return [blocks](Document& d) { Adjustment(d, blocks); };
}

// The braces after the blocks fill Expected in order: kind, outcome, deciding index, second index,
// dataRead. An empty pair alone means no adjustment layer; inside the list it means no second
// block and is there to reach dataRead. In the precedence case "Alev" stands last, at index 3, and
// still decides over "Ainv" at 0 and "Apos" at 2.
const WalkCase kWalkCases[] = {
    {"CurvesAlone", Blocks({{"Acrv", CurvesData()}}), {AdjustmentKind::Curves}},
    {"TheKeyFirstInPrecedenceDecidesWhereverItStands",
     Blocks({{"Ainv", {}}, {"odd!", {1, 2, 3}}, {"Apos", Posterize(4)}, {"Alev", docwriter::LevelsBlock{}.data()}}),
     {AdjustmentKind::Levels, AdjustmentCase::Exact, 3}},
    {"AnUnknownKeyBeforeTheOnlyOne", Blocks({{"odd!", {1, 2, 3}}, {"Apos", Posterize(4)}}),
     {AdjustmentKind::Posterize, AdjustmentCase::Exact, 1}},
    {"TheDescriptorWithTheFieldsBeforeIt", Blocks({{"Abri", BrightnessFields()}, {"Abcd", BrightnessDescriptor(true)}}),
     {AdjustmentKind::BrightnessContrast, AdjustmentCase::Exact, 1, 0}},
    {"TheDescriptorSayingModern", Blocks({{"Abcd", BrightnessDescriptor(false)}, {"Abri", BrightnessFields(0, 0)}}),
     {AdjustmentKind::BrightnessContrast, AdjustmentCase::BrightnessModern, 0, 1}},
    {"TheFieldsAlone", Blocks({{"Abri", BrightnessFields()}}), {AdjustmentKind::BrightnessContrast}},
    {"TheFirstFieldsBesideTheDescriptor",
     Blocks({{"Abcd", BrightnessDescriptor(true)}, {"Abri", BrightnessFields()}, {"Abri", {}}}),
     {AdjustmentKind::BrightnessContrast, AdjustmentCase::Exact, 0, 1}},
    {"TheFirstBlockOfAKeyStands", Blocks({{"Apos", {0}}, {"Apos", Posterize(4)}}),
     {AdjustmentKind::Posterize, AdjustmentCase::Malformed}},
    {"ABlockTooShortForItsLayout", Blocks({{"Alev", LevelsCutAt(100)}}),
     {AdjustmentKind::Levels, AdjustmentCase::Malformed}},
    {"InvertHasNoDataToRead", Blocks({{"Ainv", {}}}), {AdjustmentKind::Invert, AdjustmentCase::Exact, 0, {}, false}},
    // The cut block lies beyond the record's data: the walk never reaches it.
    {"ABlockCutShortByTheRecordsEnd",
     [](Document& d) {
         // The "Ainv" block is whole and comes first, so it decides. Only the length field of the
         // "Acrv" block is changed, to claim more than the record has left.
         docwriter::Layer& layer = d.adjustmentLayer("Cut", {{"Ainv", {}}});
         layer.addBlock("Acrv", CurvesData()).lengthField = 400;
     },
     {AdjustmentKind::Invert, AdjustmentCase::Exact, 0, {}, false}},
    {"OnlyABlockCutShort", [](Document& d) { d.adjustmentLayer("Cut", {}).addBlock("Acrv", CurvesData()).lengthField = 400; },
     {}},
    {"ALargeBlockInVersionTwo",
     [](Document& d) {
         // The one-byte unknown block in front makes the walk step over data of odd length before
         // it meets the 16-byte head.
         docwriter::Layer& layer = d.adjustmentLayer("Large", {{"odd!", {7}}});
         layer.addBlock("Acrv", CurvesData()).signature = "IMB8";
     },
     {AdjustmentKind::Curves, AdjustmentCase::Exact, 1}, docwriter::RgbMode, 8, docwriter::LargeVersion},
    {"AGroupIsNoAdjustmentLayer",
     [](Document& d) { d.addLayer({}).sectionDivider(docwriter::OpenGroup, "pass").block("Acrv", CurvesData()); },
     {}},
    {"AGroupsEndMarkerIsNoAdjustmentLayer",
     [](Document& d) { d.addLayer({}).block("Ainv", {}).sectionDivider(docwriter::GroupEnd); }, {}},
    {"AnUnsolvedKindsDataIsNotRead", Blocks({{"Alut", Bytes(2u << 20, 0x5A)}}),
     {AdjustmentKind::ColourLookup, AdjustmentCase::ColourLookup, 0, {}, false}},
    {"DataBeyondTheBoundIsMalformedUnread", Blocks({{"Acrv", Bytes(imbrel::kMaxAdjustmentData + 1, 0)}}),
     {AdjustmentKind::Curves, AdjustmentCase::Malformed, 0, {}, false}},
    {"DataAtTheBoundIsRead",
     [](Document& d) {
         Bytes data = CurvesData();
         // Zeros after a complete curves block bring it to exactly the bound, which is still read.
         // The case before it, one byte longer, is malformed and asks for no memory.
         data.resize(imbrel::kMaxAdjustmentData, 0);
         Adjustment(d, {{"Acrv", data}});
     },
     {AdjustmentKind::Curves}},
    {"GreyscaleLevels", Blocks({{"Alev", docwriter::LevelsBlock{}.data()}}), {AdjustmentKind::Levels},
     docwriter::GreyMode},
    {"DuotoneAsGreyscale", Blocks({{"Acrv", CurvesData()}}), {AdjustmentKind::Curves}, docwriter::DuotoneMode},
    {"HueInGreyscale", Blocks({{"Ahue", docwriter::HueBlock{}.data()}}),
     {AdjustmentKind::HueSaturation, AdjustmentCase::HueNotRgb, 0, {}, false}, docwriter::GreyMode, 16},
    {"ExposureInCmyk", Blocks({{"Aexp", docwriter::ExposureBlock{}.data()}}),
     {AdjustmentKind::Exposure, AdjustmentCase::ExposureCmyk, 0, {}, false}, docwriter::CmykMode},
    {"ThresholdInRgb16", Blocks({{"Athr", docwriter::LevelBlock{128, {0, 0}}.data()}}), {AdjustmentKind::Threshold},
     docwriter::RgbMode, 16},
    {"AnyKindAt32Bits", Blocks({{"Acrv", CurvesData()}}),
     {AdjustmentKind::Curves, AdjustmentCase::Depth32, 0, {}, false}, docwriter::RgbMode, 32},
    {"LabHasNone", Blocks({{"Acrv", CurvesData()}}), {}, docwriter::LabMode},
    {"IndexedHasNone", Blocks({{"Ainv", {}}}), {}, docwriter::IndexedMode},
    {"BitmapHasNone", Blocks({{"Ainv", {}}}), {}, docwriter::BitmapMode, 1},
    {"GreyscaleOfFourBitsHasNone", Blocks({{"Ainv", {}}}), {}, docwriter::GreyMode, 4},
};

// GoogleTest needs these names to be unique and made of letters and digits, so a new row's name
// has to keep to that.
INSTANTIATE_TEST_SUITE_P(Walk, AdjustmentWalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// An 8-bit RGB document's layers.
class AdjustmentRecordTest : public ParserTest {
protected:
    // Opens the bytes at the layer section of `layout`, ready to read it.
    void OpenLayers(const Bytes& bytes, const docwriter::Layout& layout) {
        Open(bytes, layout.layerSectionLength);
        // Set by hand, as the header is not read here; the fixture is tied to 8-bit RGB, so its
        // documents must be written that way.
        document.version = imbrel::kFirstVersion;
        document.colorMode = imbrel::kColorModeRGB;
        document.bitDepth = 8;
    }

    ZelResult ReadLayersOf(const Document& source) {
        written = source.write();
        OpenLayers(written.bytes, written.layout);
        return imbrel::ReadLayerSection(document);
    }

    // The settings of layer `index` read again from the stream, into a buffer of exactly the size asked for.
    AdjustmentSettings ReadAgain(std::int32_t index) {
        const LayerRecord& record = document.layers[index];
        // Sized exactly, so there is no slack to hide a read that needs more than
        // AdjustmentSourceBytes reported. For a kind whose data is not read the size is 0.
        std::vector<std::uint8_t> buffer(imbrel::AdjustmentSourceBytes(document, record));
        AdjustmentSettings settings{};
        // EXPECT and not ASSERT, which GoogleTest does not allow in a function that returns a
        // value. On failure the caller gets whatever the settings then hold, all zero at the
        // start.
        EXPECT_EQ(imbrel::ReadAdjustmentSource(document, record, buffer.data(),
                                               static_cast<std::uint32_t>(buffer.size()), &settings),
                  kZelOk);
        return settings;
    }

    docwriter::Written written;
};

TEST_F(AdjustmentRecordTest, RefusedMemoryForTheBlocksFailsTheSection) {
    Document source = docwriter::Rgb8(3, 2);
    source.adjustmentLayer("Curves", {{"Acrv", CurvesData()}});
    written = source.write();
    OpenLayers(written.bytes, written.layout);
    // The second request is the one for the block's data; the first is the layer array. The array
    // must be given back too, which the live count of 0 checks below.
    host.Faults().RefuseNthOf(hostapp::Call::Allocate, 2);
    EXPECT_EQ(imbrel::ReadLayerSection(document), kZelErr_NoMemory);
    EXPECT_EQ(document.layerCount, 0);
    EXPECT_EQ(host.Counts().liveAllocations, 0);
}

// The record's data claims more than the file holds: the walk reads the head, the data's read fails.
TEST_F(AdjustmentRecordTest, AFileCutInsideTheDecidingBlockFailsTheSection) {
    Document source = docwriter::Rgb8(3, 2);
    source.adjustmentLayer("Curves", {{"Acrv", CurvesData()}});
    const docwriter::Written whole = source.write();
    // The start of the first block plus its 12-byte head, so the cut leaves the head whole and
    // three bytes of the data.
    const std::size_t data = whole.layout.layers.at(0).blocks.at(0) + kBlockHead;
    // The layout of the whole file still holds, because the layer section starts before the cut.
    OpenLayers(docwriter::Truncate(whole.bytes, data + 3), whole.layout);
    EXPECT_EQ(imbrel::ReadLayerSection(document), kZelErr_ReadFailed);
    EXPECT_EQ(document.layerCount, 0);
    EXPECT_EQ(host.Counts().liveAllocations, 0);
}

TEST_F(AdjustmentRecordTest, ReadsTheSettingsAgainFromTheStream) {
    Document source = docwriter::Rgb8(3, 2);
    source.adjustmentLayer("Curves", {{"Acrv", CurvesData()}});
    // The fields beside the descriptor are 0 and 0, so taking them by mistake could not look like
    // 30 and -40.
    source.adjustmentLayer("Legacy", {{"Abcd", BrightnessDescriptor(true, 30, -40)}, {"Abri", BrightnessFields(0, 0)}});
    source.adjustmentLayer("Fields", {{"Abri", BrightnessFields(-23, 19)}});
    // The content does not matter: for this kind the settings give the case without reading the
    // data, as the checks at the end show.
    source.adjustmentLayer("Balance", {{"Abal", Bytes(40, 1)}});
    ASSERT_EQ(ReadLayersOf(source), kZelOk);

    const AdjustmentSettings curves = ReadAgain(0);
    EXPECT_EQ(curves.kind, AdjustmentKind::Curves);
    EXPECT_EQ(curves.outcome, AdjustmentCase::Exact);
    EXPECT_EQ(curves.model, imbrel::ColourModel::Rgb);
    EXPECT_EQ(curves.depth, 8);
    // Fatal, so that the points below are not looked at when the count is wrong.
    ASSERT_EQ(curves.curves.curves[1].count, 3);
    EXPECT_EQ(curves.curves.curves[1].points[1].input, 100);
    EXPECT_EQ(curves.curves.curves[1].points[1].output, 200);
    EXPECT_EQ(curves.curves.curves[0].count, 0);

    // The descriptor's values, not the fields beside it; the fields alone give their own.
    const AdjustmentSettings legacy = ReadAgain(1);
    EXPECT_EQ(legacy.outcome, AdjustmentCase::Exact);
    EXPECT_EQ(legacy.brightness.brightness, 30);
    EXPECT_EQ(legacy.brightness.contrast, -40);
    const AdjustmentSettings fields = ReadAgain(2);
    EXPECT_EQ(fields.outcome, AdjustmentCase::Exact);
    EXPECT_EQ(fields.brightness.brightness, -23);
    EXPECT_EQ(fields.brightness.contrast, 19);

    EXPECT_EQ(imbrel::AdjustmentSourceBytes(document, document.layers[3]), 0u);
    AdjustmentSettings balance{};
    // With 0 bytes needed a null buffer is accepted, and the kind and case are still filled in.
    ASSERT_EQ(imbrel::ReadAdjustmentSource(document, document.layers[3], nullptr, 0, &balance), kZelOk);
    EXPECT_EQ(balance.kind, AdjustmentKind::ColourBalance);
    EXPECT_EQ(balance.outcome, AdjustmentCase::ColourBalance);
}

TEST_F(AdjustmentRecordTest, RefusesWhatItCannotReadAgain) {
    Document source = docwriter::Rgb8(3, 2);
    source.adjustmentLayer("Curves", {{"Acrv", CurvesData()}});
    source.addLayer({0, 0, 1, 1}).name("plain");
    ASSERT_EQ(ReadLayersOf(source), kZelOk);
    const LayerRecord& curves = document.layers[0];
    const std::uint32_t bytes = imbrel::AdjustmentSourceBytes(document, curves);
    // With no second block, the size is the length of the deciding block's data and nothing more.
    ASSERT_EQ(bytes, CurvesData().size());
    std::vector<std::uint8_t> buffer(bytes);

    AdjustmentSettings settings{};
    // A mark that an 8-bit document would not produce, so any write to the settings by a refused
    // call shows.
    settings.depth = 99;
    // One byte short of the size asked for, the closest buffer that must be refused.
    EXPECT_EQ(imbrel::ReadAdjustmentSource(document, curves, buffer.data(), bytes - 1, &settings),
              kZelErr_InvalidArgument);
    EXPECT_EQ(imbrel::ReadAdjustmentSource(document, document.layers[1], buffer.data(), bytes, &settings),
              kZelErr_InvalidArgument);
    EXPECT_EQ(imbrel::AdjustmentSourceBytes(document, document.layers[1]), 0u);
    EXPECT_EQ(settings.depth, 99) << "untouched";

    // The record and buffer are as good as before, so with the stream closed the error is a failed
    // read and not a bad argument.
    Close();
    EXPECT_EQ(imbrel::ReadAdjustmentSource(document, curves, buffer.data(), bytes, &settings), kZelErr_ReadFailed);
}

}  // namespace
}  // namespace parsertest
