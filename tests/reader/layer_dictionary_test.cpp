// Layer property dictionaries: every key with its type, size, order and value, refusals, and selection by them.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "tests/reader/dictionary_values.h"
#include "tests/support/adjustment_blocks.h"
#include "tests/reader/reader_fixture.h"

namespace reader_test {
namespace {

using hostapp::Call;
using LayerProperties = ReaderTest;

// The value of the first key in both expected dictionaries.
const std::vector<std::uint8_t> kSelectorId = {0x2C, 0x76, 0x4A, 0xE6, 0x2E, 0x17, 0xD1, 0x11,
                                               0x93, 0xA6, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10};

// Four bytes per entry, counting up from 200, so that a shifted or reordered copy is noticed. Ten
// entries run from 200 to 239; the values would wrap to 0 from the fifteenth entry on.
docwriter::Bytes Ranges(int entries) {
    docwriter::Bytes bytes(4 * entries);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(200 + i);
    return bytes;
}

// A 640 x 480 document: layer 0 plain, layer 1 with every attribute set, a user mask and a Unicode name.
docwriter::Document TwoLayers() {
    docwriter::Document doc = docwriter::Rgb8(640, 480);
    doc.addLayer({0, 0, 1, 1}).name("Back").channel(0, Filled(1)).channel(1, Filled(1)).channel(2, Filled(1));
    // 100 rows of 50 columns, hence the 5000 samples in each channel.
    docwriter::Layer& layer = doc.addLayer({10, 20, 110, 70});
    // The plain name holds the single byte C4, while the Unicode name set below comes back as
    // UTF-8, so the two keys must differ. The clipping value 2 is reported as the Boolean 1.
    layer.name("\xC4pfel").blendMode("mul ").opacity(128).clipping(2).transparencyProtected().hidden();
    layer.blendingRanges(Ranges(10));
    layer.channel(-1, Filled(5000)).channel(0, Filled(5000)).channel(1, Filled(5000)).channel(2, Filled(5000));
    // The mask reaches above the document: rows -5 to 7 and columns 6 to 9 make 12 x 3 = 36
    // samples.
    layer.userMask({-5, 6, 7, 9}, Filled(36)).defaultColor(200).relative().inverted();
    layer.unicodeName(u"\u00c4pfel \U0001F34E", {0, 0});
    return doc;
}

// The order counts, since ExpectValues compares position by position. With hasMask 0 no mask key
// follows it, and without a Unicode name the blending ranges come last, present though empty.
const std::vector<Expected> kPlainLayer = {
    Raw("SelectorID", 7, kSelectorId),
    Text("kZelSelectorKey_layerName", "Back"),
    Int32("kZelSelectorKey_layerIndex", 0),
    Rect("kZelSelectorKey_layerBounds", 0, 0, 1, 1),
    Rect("kZelSelectorKey_docBounds", 0, 0, 480, 640),
    Int32("kZelSelectorKey_numChannels", 3),
    Int32("kZelSelectorKey_blendMode", 0x6E6F726D),
    Int32("kZelSelectorKey_opacity", 255),
    Boolean("kZelSelectorKey_isClippingBase", 0),
    Boolean("kZelSelectorKey_transparencyProtected", 0),
    Boolean("kZelSelectorKey_visible", 1),
    Boolean("kZelSelectorKey_hasMask", 0),
    Int32("kZelSelectorKey_numBlendRanges", 0),
    Raw("kZelSelectorKey_blendRanges", 8, {}),
};

// The five mask keys follow hasMask as values 13 to 17, positions that the refused-put test relies
// on, so a key added before them moves its range. The channel count 5 is alpha, three colours and
// the mask. The blend mode is the four characters "mul " as one big-endian number, 0x6D756C20. The
// apple beyond the 16-bit range becomes four UTF-8 bytes.
const std::vector<Expected> kMaskedLayer = {
    Raw("SelectorID", 7, kSelectorId),
    Text("kZelSelectorKey_layerName", "\xC4pfel"),
    Int32("kZelSelectorKey_layerIndex", 1),
    Rect("kZelSelectorKey_layerBounds", 10, 20, 110, 70),
    Rect("kZelSelectorKey_docBounds", 0, 0, 480, 640),
    Int32("kZelSelectorKey_numChannels", 5),
    Int32("kZelSelectorKey_blendMode", 0x6D756C20),
    Int32("kZelSelectorKey_opacity", 128),
    Boolean("kZelSelectorKey_isClippingBase", 1),
    Boolean("kZelSelectorKey_transparencyProtected", 1),
    Boolean("kZelSelectorKey_visible", 0),
    Boolean("kZelSelectorKey_hasMask", 1),
    Rect("kZelSelectorKey_maskBounds", -5, 6, 7, 9),
    Int32("kZelSelectorKey_maskDefaultColor", 200),
    Boolean("kZelSelectorKey_maskPositionRelative", 1),
    Boolean("kZelSelectorKey_maskEnable", 1),
    Boolean("kZelSelectorKey_maskInverted", 1),
    Int32("kZelSelectorKey_numBlendRanges", 10),
    Raw("kZelSelectorKey_blendRanges", 8, Ranges(10)),
    Raw("kZelSelectorKey_unicodeName", 8, {0xC3, 0x84, 'p', 'f', 'e', 'l', ' ', 0xF0, 0x9F, 0x8D, 0x8E}),
};

// The two layers of TwoLayers() hold their expected values, and each dictionary selects its layer.
void ExpectTwoLayers(IZelReader* reader) {
    const std::vector<Expected>* expected[] = {&kPlainLayer, &kMaskedLayer};
    for (std::int32_t index = 0; index < 2; ++index) {
        IZelPropertyBag* bag = nullptr;
        ASSERT_EQ(reader->GetLayerProperties(index, nullptr, &bag), 0);
        SCOPED_TRACE(testing::Message() << "layer " << index);
        ExpectValues(bag, *expected[index]);
        // A dictionary carries its layer's index, so it can be handed back as a selection
        // unchanged.
        EXPECT_EQ(reader->SelectLayer(bag), 0);
        bag->Release();
    }
}

TEST_F(LayerProperties, EveryKeyOfAPlainAndAMaskedLayer) {
    ASSERT_EQ(SetDocument(TwoLayers()), 0);
    ExpectTwoLayers(reader);
}

// Documents of 16 and 32 bits keep their layers in a tagged block after the layer info; its layers
// are the document's for the count, the dictionaries and the selection.
TEST_F(LayerProperties, LayersOfALayerBlockAreTheDocumentsLayers) {
    for (const auto& [depth, key] : {std::pair{16, "Ly16"}, std::pair{32, "Ly32"}}) {
        SCOPED_TRACE(key);
        docwriter::Document doc = TwoLayers();
        // The other tagged block, of odd length 9, means that the layer block is not the only one
        // the parse meets.
        doc.depth(static_cast<std::uint16_t>(depth)).taggedBlock("note", docwriter::Bytes(9, 1));
        doc.layersInBlock(key);
        if (depth == 32) {
            // The planes' samples do not matter here, but 32-bit samples are light levels.
            for (std::size_t k = 0; k < 2; ++k) {
                for (std::size_t i = 0; i < doc.layerAt(k).channelCount(); ++i) doc.layerAt(k).channelAt(i).plane = {};
            }
        }
        // Both depths go through the same reader, so the second pass also replaces the first
        // pass's layers.
        ASSERT_EQ(SetDocument(doc), 0);
        std::int32_t count = 0;
        ASSERT_EQ(reader->GetLayerCount(&count), 0);
        EXPECT_EQ(count, 2);
        ExpectTwoLayers(reader);
    }
}

// The dictionary reports a layer as stored: inverted bounds, and every channel entry, those that
// are neither colour nor alpha included.
TEST_F(LayerProperties, InvertedBoundsAndSecondMasksAreReportedAsStored) {
    docwriter::Document doc = docwriter::Rgb8(8, 8);
    // The bottom, -1, lies above the top, 0. The parse accepts this, and the dictionary must give
    // the sides back without swapping or clamping them.
    docwriter::Layer& layer = doc.addLayer({0, 0, -1, 0});
    layer.channel(-1, {}).channel(0, {}).channel(1, {}).channel(2, {}).userMask({0, 0, 2, 2}, Filled(4));
    layer.channel(-3, {});
    ASSERT_EQ(SetDocument(doc), 0);
    IZelPropertyBag* bag = nullptr;
    ASSERT_EQ(reader->GetLayerProperties(0, nullptr, &bag), 0);
    const auto* values = static_cast<hostapp::PropertyBag*>(bag);
    const hostapp::BagValue* bounds = values->Find("kZelSelectorKey_layerBounds");
    ASSERT_NE(bounds, nullptr);
    std::int32_t sides[4] = {};
    // Asserted before the copy, which would otherwise read past a shorter value.
    ASSERT_EQ(bounds->bytes.size(), sizeof sides);
    std::memcpy(sides, bounds->bytes.data(), sizeof sides);
    EXPECT_EQ(std::vector<std::int32_t>(sides, sides + 4), (std::vector<std::int32_t>{0, 0, -1, 0}));
    // Four entries from -1 to 2, the user mask and channel -3.
    EXPECT_EQ(values->Int32("kZelSelectorKey_numChannels"), 6);
    EXPECT_EQ(reader->SelectLayer(bag), 0) << "an empty layer can be selected";
    bag->Release();
}

// A Unicode name that is empty is still the layer's: the key holds no bytes.
TEST_F(LayerProperties, AnEmptyUnicodeNameIsPut) {
    docwriter::Document doc = docwriter::Grey(8, 8);
    doc.addLayer({0, 0, 1, 1}).name("eight-bit").channel(0, Filled(1)).unicodeName(u"");
    ASSERT_EQ(SetDocument(doc), 0);
    IZelPropertyBag* bag = nullptr;
    ASSERT_EQ(reader->GetLayerProperties(0, nullptr, &bag), 0);
    const auto& values = static_cast<hostapp::PropertyBag*>(bag)->Values();
    // Calling back() on an empty vector is undefined, hence the ASSERT.
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back().key, "kZelSelectorKey_unicodeName");
    EXPECT_EQ(values.back().type, 8);
    EXPECT_EQ(values.back().size, 0);
    EXPECT_TRUE(values.back().bytes.empty());
    bag->Release();
}

TEST_F(LayerProperties, AMaskDisabledByItsFlagsStillReportsItsKeys) {
    docwriter::Document doc = docwriter::Grey(8, 8);
    // Disabling the mask clears maskEnable but removes neither the mask keys nor its channel: grey
    // and mask count as 2.
    doc.addLayer({0, 0, 2, 2}).channel(0, Filled(4)).userMask({0, 0, 2, 2}, Filled(4)).disabled();
    ASSERT_EQ(SetDocument(doc), 0);
    IZelPropertyBag* bag = nullptr;
    ASSERT_EQ(reader->GetLayerProperties(0, nullptr, &bag), 0);
    const auto* values = static_cast<hostapp::PropertyBag*>(bag);
    ASSERT_NE(values->Find("kZelSelectorKey_maskEnable"), nullptr);
    EXPECT_EQ(values->Find("kZelSelectorKey_maskEnable")->bytes, std::vector<std::uint8_t>{0});
    EXPECT_EQ(values->Int32("kZelSelectorKey_numChannels"), 2);
    bag->Release();
}

// Adjustment layers applied exactly, approximately and not at all, one with a Unicode name; a pixel
// layer last, which has no adjustment keys.
docwriter::Document Adjustments() {
    docwriter::Document doc = docwriter::Rgb8(8, 8);
    docwriter::CurvesBlock curves;
    // One curve through (0, 0) and (255, 200); the tests expect this layer to be reported as
    // applied.
    curves.lists = {{0, {{0, 0}, {255, 200}}, std::nullopt}};
    doc.adjustmentLayer("Curves", {{"Acrv", curves.data()}}).unicodeName(u"Kurven");
    docwriter::LevelsBlock levels;
    // A gamma of 150 in a single record is enough to have the levels reported as approximate, with
    // a case that names the gamma.
    levels.records[1].gamma = 150;
    doc.adjustmentLayer("Levels", {{"Alev", levels.data()}});
    // Forty zero bytes change nothing in how the layer is reported: colour balance is passed over
    // by its kind.
    doc.adjustmentLayer("Balance", {{"Abal", docwriter::Bytes(40, 0)}});
    doc.addLayer({0, 0, 1, 1}).name("Pixels").channel(0, Filled(1)).channel(1, Filled(1)).channel(2, Filled(1));
    return doc;
}

// The bag's last values are these, in this order.
void ExpectLastValues(const IZelPropertyBag* bag, const std::vector<Expected>& expected) {
    const auto& values = static_cast<const hostapp::PropertyBag*>(bag)->Values();
    // Guards the subtraction below, which would step before the first value if the bag held fewer.
    ASSERT_GE(values.size(), expected.size());
    const std::vector<hostapp::BagValue> last(values.end() - static_cast<std::ptrdiff_t>(expected.size()), values.end());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(last[i].key, expected[i].key) << "value " << i;
        EXPECT_EQ(last[i].type, expected[i].type) << expected[i].key;
        EXPECT_EQ(last[i].bytes, expected[i].bytes) << expected[i].key;
        EXPECT_EQ(last[i].size, expected[i].size) << expected[i].key;
    }
}

TEST_F(LayerProperties, AdjustmentLayersSayWhatTheCompositeMakesOfThem) {
    ASSERT_EQ(SetDocument(Adjustments()), 0);
    // Each list starts with a key that is there without any adjustment, which pins the adjustment
    // keys directly behind it. An applied layer has no adjustmentCase key, and the pixel layer's
    // list ends with its blending ranges, so any adjustment key on it would fail.
    const std::vector<Expected> lastValues[] = {
        {Raw("kZelSelectorKey_unicodeName", 8, {'K', 'u', 'r', 'v', 'e', 'n'}),
         Text("kZelSelectorKey_adjustmentKind", "curves"), Text("kZelSelectorKey_adjustmentStatus", "applied")},
        {Raw("kZelSelectorKey_blendRanges", 8, {}), Text("kZelSelectorKey_adjustmentKind", "levels"),
         Text("kZelSelectorKey_adjustmentStatus", "approximate"),
         Text("kZelSelectorKey_adjustmentCase", "adjustment-levels-gamma-toe")},
        {Raw("kZelSelectorKey_blendRanges", 8, {}), Text("kZelSelectorKey_adjustmentKind", "colour balance"),
         Text("kZelSelectorKey_adjustmentStatus", "passed over"),
         Text("kZelSelectorKey_adjustmentCase", "adjustment-balance")},
        {Int32("kZelSelectorKey_numBlendRanges", 0), Raw("kZelSelectorKey_blendRanges", 8, {})},
    };
    for (std::int32_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(testing::Message() << "layer " << index);
        IZelPropertyBag* bag = nullptr;
        ASSERT_EQ(reader->GetLayerProperties(index, nullptr, &bag), 0);
        ExpectLastValues(bag, lastValues[index]);
        // An adjustment layer's dictionary is accepted as a selection just as a pixel layer's is.
        EXPECT_EQ(reader->SelectLayer(bag), 0);
        bag->Release();
    }
}

// Each adjustment key's put ends the build as the Unicode name's does.
TEST_F(LayerProperties, ARefusedAdjustmentPutEndsTheBuild) {
    ASSERT_EQ(SetDocument(Adjustments()), 0);
    const auto objects = host.Counts().liveObjects;
    IZelPropertyBag* made = nullptr;
    ASSERT_EQ(reader->GetLayerProperties(1, nullptr, &made), 0);
    // A complete build gives the number of puts, so the test does not depend on how many keys come
    // before the adjustment ones.
    const std::size_t puts = static_cast<hostapp::PropertyBag*>(made)->Values().size();
    made->Release();
    // Layer 1, the levels, ends with kind, status and case, so the last three puts are exactly its
    // adjustment keys.
    for (std::size_t k = puts - 2; k <= puts; ++k) {
        SCOPED_TRACE(testing::Message() << "put " << k << " refused");
        host.Faults().RefuseNthOf(Call::PutValue, k);
        IZelPropertyBag* bag = nullptr;
        EXPECT_EQ(reader->GetLayerProperties(1, nullptr, &bag), hostapp::kRefused);
        host.Faults().Clear();
        EXPECT_EQ(bag, nullptr);
        EXPECT_EQ(host.Counts().liveObjects, objects) << "the unfinished dictionary was released";
    }
}

TEST_F(LayerProperties, IndicesOutsideTheLayersLeaveTheOutParameter) {
    // An address that is no bag and is only compared. Unlike null, it also shows whether a refusal
    // wrote null to the out parameter.
    IZelPropertyBag* const untouched = reinterpret_cast<IZelPropertyBag*>(&host);
    IZelPropertyBag* bag = untouched;
    EXPECT_EQ(reader->GetLayerProperties(0, nullptr, &bag), kZelErr_InvalidArgument) << "nothing parsed yet";
    ASSERT_EQ(SetDocument(TwoLayers()), 0);
    // One below the first index, the layer count itself, and the largest index there is.
    for (std::int32_t index : {-1, 2, 0x7FFFFFFF}) {
        EXPECT_EQ(reader->GetLayerProperties(index, nullptr, &bag), kZelErr_InvalidArgument) << index;
        EXPECT_EQ(bag, untouched);
    }
    // Counted over the whole test: the index is checked before the host is asked for anything, so
    // the refused calls add nothing to the parse's two.
    EXPECT_EQ(host.Faults().CallsOf(Call::CreateInstance), 2u) << "only the parse asked for services";
}

// The Unicode name's put, the last one, ends the build as the blending ranges' do.
TEST_F(LayerProperties, ARefusedPutEndsTheBuildUnlessItIsAMaskKey) {
    ASSERT_EQ(SetDocument(TwoLayers()), 0);
    IZelPropertyBag* const untouched = reinterpret_cast<IZelPropertyBag*>(&host);
    const auto objects = host.Counts().liveObjects;  // the storage the reader holds
    // Refuses each put in turn. The masked layer is used because its dictionary has every ordinary
    // key, and put k belongs to the expected value at k - 1.
    for (std::size_t k = 1; k <= kMaskedLayer.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "put " << k << " refused: " << kMaskedLayer[k - 1].key);
        // The positions of maskBounds to maskInverted in kMaskedLayer. The hasMask key, put 12, is
        // not among them: refusing it ends the build.
        const bool maskKey = k >= 13 && k <= 17;
        host.Faults().RefuseNthOf(Call::PutValue, k);
        IZelPropertyBag* bag = untouched;
        const ZelResult result = reader->GetLayerProperties(1, nullptr, &bag);
        host.Faults().Clear();
        // Outside the mask keys the host's answer comes back unchanged, and the caller is given no
        // dictionary.
        if (!maskKey) {
            EXPECT_EQ(result, hostapp::kRefused);
            EXPECT_EQ(bag, untouched);
            EXPECT_EQ(host.Counts().liveObjects, objects) << "the unfinished dictionary was released";
            continue;
        }
        EXPECT_EQ(result, 0);
        std::vector<Expected> expected = kMaskedLayer;
        // A refused mask key is passed over: the build goes on, and only that one value is lacking
        // while the rest keep their order.
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(k - 1));
        ExpectValues(bag, expected);
        if (bag != untouched) bag->Release();
    }
}

TEST_F(LayerProperties, NoDictionaryWhenTheHostRefusesOne) {
    ASSERT_EQ(SetDocument(TwoLayers()), 0);
    IZelPropertyBag* const untouched = reinterpret_cast<IZelPropertyBag*>(&host);
    // The two host calls that lead to a bag, refused one at a time. Either refusal reaches the
    // caller as the host gave it.
    for (Call refused : {Call::CreateInstance, Call::CreateBag}) {
        host.Faults().RefuseNthOf(refused, 1);
        IZelPropertyBag* bag = untouched;
        EXPECT_EQ(reader->GetLayerProperties(0, nullptr, &bag), hostapp::kRefused) << hostapp::CallName(refused);
        EXPECT_EQ(bag, untouched);
        host.Faults().Clear();
    }
}

TEST_F(LayerProperties, ALayersDictionarySelectsItWithoutOpeningAStream) {
    ASSERT_EQ(SetDocument(TwoLayers()), 0);
    // The parse opens streams itself, so what counts is that this number has not grown by the end.
    const auto streams = host.Faults().CallsOf(Call::CreateStream);
    IZelPropertyBag* bag = nullptr;
    ASSERT_EQ(reader->GetLayerProperties(1, nullptr, &bag), 0);
    EXPECT_EQ(reader->SelectLayer(bag), 0);
    // One reference is the test's own and one is the reader's.
    EXPECT_EQ(static_cast<hostapp::PropertyBag*>(bag)->References(), 2u) << "the reader holds the selection";
    IZelPropertyBag* options = nullptr;
    ASSERT_EQ(reader->GetOptions(&options), 0);
    options->Release();
    std::int32_t count = 0;
    EXPECT_EQ(reader->GetLayerCount(&count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(host.Faults().CallsOf(Call::CreateStream), streams);
    // A null selection is valid and drops the held one, which takes the bag back to the test's
    // single reference.
    EXPECT_EQ(reader->SelectLayer(nullptr), 0);
    EXPECT_EQ(static_cast<hostapp::PropertyBag*>(bag)->References(), 1u);
    bag->Release();
}

TEST_F(LayerProperties, ARefusedSelectionIsStillHeld) {
    ASSERT_EQ(SetDocument(TwoLayers()), 0);
    hostapp::PropertyBag* beyond = host.NewBag();
    // With two layers, 2 is the first index beyond them.
    const std::int32_t count = 2;
    beyond->PutValue(kZelValueInt32, &count, sizeof count, "kZelSelectorKey_layerIndex");
    // An empty bag: a selection that names no layer is refused with the same result as one out of
    // range.
    hostapp::PropertyBag* withoutIndex = host.NewBag();
    for (hostapp::PropertyBag* selection : {beyond, withoutIndex}) {
        EXPECT_EQ(reader->SelectLayer(selection), kZelErr_InvalidArgument);
        // Checked although the call failed: the reader takes its reference even to a selection it
        // refuses.
        EXPECT_EQ(selection->References(), 2u);
    }
    // Only the first bag is back to one reference; the reader still holds the second, so the
    // release below does not drop its last one.
    EXPECT_EQ(beyond->References(), 1u) << "the next selection replaced it";
    beyond->Release();
    withoutIndex->Release();
}

}  // namespace
}  // namespace reader_test
