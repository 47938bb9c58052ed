// The layout offered for every colour mode, depth and channel count, its colour tables and its refusals.
#include <gtest/gtest.h>

#include "pixels/format_flags.h"
#include "tests/reader/negotiation_fixture.h"

namespace reader_test {
namespace {

using Negotiation = NegotiationTest;

// One row holds both the input, which is mode, depth and channels, and the description expected
// for it. The channel count also serves the callers of ExpectOffer as the factor for the row size.
struct Offered {
    const char* what;
    std::int32_t mode;
    std::int16_t depth;
    std::int16_t channels;
    std::int32_t pixelKind;
    std::int16_t samplesPerPixel;
    std::int16_t bitsPerSample;
    std::int16_t layoutCode;
    AlphaDescription alpha;  // kUntouched where the negotiation keeps the earlier value
    std::int32_t colorCount;
};

// Works as an expected value only if the layout was filled with 0x5A bytes just before the
// negotiation; otherwise an earlier row's alpha fields would be compared.
constexpr std::int32_t U = kUntouched;

// The number of colours is two to the power of the depth, capped at 256: depth 4 gives 16, depth
// 16 gives 256. Kinds without a colour table expect 0. An extra channel changes the pixel kind for
// grey, duotone, indexed and 8-bit RGB, while 16-bit RGB and CMYK keep their kind and announce it
// through layout code 3 and hasAlpha 1.
const Offered kCompositeOffers[] = {
    {"bitmap", 0, 1, 1, kPixelKindBitmap, 1, 1, 2, {2, 0, U, U}, 0},
    {"grey", 1, 8, 1, kPixelKindIndexed, 1, 8, 2, {2, 0, U, U}, 256},
    {"grey 16-bit", 1, 16, 1, kPixelKindIndexed, 1, 16, 2, {2, 0, U, U}, 256},
    {"grey 4-bit", 1, 4, 1, kPixelKindIndexed, 1, 4, 2, {2, 0, U, U}, 16},
    {"grey 1-bit", 1, 1, 1, kPixelKindIndexed, 1, 1, 2, {2, 0, U, U}, 2},
    {"grey without channels", 1, 8, 0, kPixelKindIndexed, 1, 8, 2, {2, 0, U, U}, 256},
    {"grey with a second channel", 1, 8, 2, kPixelKindIndexedAlpha, 2, 8, 2, {2, 0, U, U}, 256},
    {"duotone", 8, 8, 1, kPixelKindIndexed, 1, 8, 2, {2, 0, U, U}, 256},
    {"duotone with a second channel", 8, 8, 2, kPixelKindIndexedAlpha, 2, 8, 2, {2, 0, U, U}, 256},
    {"indexed", 2, 8, 1, kPixelKindIndexed, 1, 8, 2, {2, 0, U, U}, 256},
    {"indexed with a second channel", 2, 8, 2, kPixelKindIndexedAlpha, 2, 8, 2, {2, 0, U, U}, 256},
    {"RGB", 3, 8, 3, kPixelKindRGB, 3, 8, 1, {0, 0, U, U}, 0},
    {"RGB with one channel", 3, 8, 1, kPixelKindRGB, 1, 8, 1, {0, 0, U, U}, 0},
    {"RGB with a fourth channel", 3, 8, 4, kPixelKindRGBA, 4, 8, 2, {1, 0, U, U}, 0},
    {"RGB 16-bit", 3, 16, 3, kPixelKindRGB16, 3, 16, 2, {6, 0, U, U}, 0},
    {"RGB 16-bit with a fourth channel", 3, 16, 4, kPixelKindRGB16, 4, 16, 3, {6, 1, 0, U}, 0},
    {"CMYK", 4, 8, 4, kPixelKindCMYK, 4, 8, 2, {4, 0, U, U}, 0},
    {"CMYK with a fifth channel", 4, 8, 5, kPixelKindCMYK, 5, 8, 3, {4, 1, 0, U}, 0},
    {"CMYK 16-bit", 4, 16, 4, kPixelKindCMYK, 4, 16, 2, {4, 0, U, U}, 0},
    // Light levels become bytes: described as the same document of 8 bits.
    {"grey 32-bit", 1, 32, 1, kPixelKindIndexed, 1, 8, 2, {2, 0, U, U}, 256},
    {"grey 32-bit with a second channel", 1, 32, 2, kPixelKindIndexedAlpha, 2, 8, 2, {2, 0, U, U}, 256},
    {"duotone 32-bit", 8, 32, 1, kPixelKindIndexed, 1, 8, 2, {2, 0, U, U}, 256},
    {"RGB 32-bit", 3, 32, 3, kPixelKindRGB, 3, 8, 1, {0, 0, U, U}, 0},
    {"RGB 32-bit with a fourth channel", 3, 32, 4, kPixelKindRGBA, 4, 8, 2, {1, 0, U, U}, 0},
    // Lab is delivered as sRGB bytes: described as the same document in RGB of 8 bits.
    {"Lab", 9, 8, 3, kPixelKindRGB, 3, 8, 1, {0, 0, U, U}, 0},
    {"Lab with a fourth channel", 9, 8, 4, kPixelKindRGBA, 4, 8, 2, {1, 0, U, U}, 0},
    {"Lab 16-bit", 9, 16, 3, kPixelKindRGB, 3, 8, 1, {0, 0, U, U}, 0},
    {"Lab 16-bit with a fourth channel", 9, 16, 4, kPixelKindRGBA, 4, 8, 2, {1, 0, U, U}, 0},
};

// Compares the fields that follow from mode, depth and channels. Rows, columns and row bytes
// depend on the image size, so the calling tests check those themselves.
void ExpectOffer(const Offered& expected, const imbrel::PixelLayout& layout) {
    SCOPED_TRACE(expected.what);
    EXPECT_EQ(layout.pixels.pixelKind, expected.pixelKind);
    EXPECT_EQ(layout.pixels.samplesPerPixel, expected.samplesPerPixel);
    EXPECT_EQ(layout.pixels.bitsPerSample, expected.bitsPerSample);
    EXPECT_EQ(layout.layoutCode, expected.layoutCode);
    EXPECT_EQ(layout.alpha.targetKind, expected.alpha.targetKind);
    EXPECT_EQ(layout.alpha.hasAlpha, expected.alpha.hasAlpha);
    EXPECT_EQ(layout.alpha.alphaMode, expected.alpha.alphaMode);
    EXPECT_EQ(layout.alpha.alphaReserved, expected.alpha.alphaReserved);
    EXPECT_EQ(layout.pixels.colorCount, expected.colorCount);
}

TEST_F(Negotiation, CompositeOfEveryModeAndChannelCount) {
    for (const Offered& offer : kCompositeOffers) {
        std::memset(static_cast<void*>(&layout), 0x5A, sizeof layout);
        Header(offer.mode, offer.depth, offer.channels, 10, 6);
        document.resolution = 299.9;
        ASSERT_EQ(NegotiateComposite(), 0) << offer.what;
        ExpectOffer(offer, layout);
        EXPECT_EQ(layout.pixels.rows, 6);
        EXPECT_EQ(layout.pixels.columns, 10);
        // The expected row size is channels times columns whatever the depth: 30 for three
        // channels of 8 or 16 bits. For grey without channels it is 0, although that row still
        // expects one sample per pixel.
        EXPECT_EQ(layout.pixels.rowBytes, offer.channels * 10) << offer.what;
        EXPECT_EQ(layout.pixels.horizontalResolution, 299);
        EXPECT_EQ(layout.pixels.verticalResolution, 299);
        EXPECT_EQ(layout.pixels.reserved16, -1);
        // The table size is 256 for every row, including RGB and CMYK, whose colorCount is 0. The
        // number of usable entries is therefore colorCount, not this field.
        EXPECT_EQ(layout.pixels.colorTableSize, 256);
    }
}

// Layers: channels from colorChannelCount, the alpha announcement from transparencyProtected.
struct LayerOffered {
    Offered offer;
    // An initializer_list does not own its elements. They live as long as the namespace-scope
    // table below that is initialized with them; a row built in a function and returned would
    // refer to an array that is gone.
    std::initializer_list<std::int32_t> channelIds;
    bool transparencyProtected;
};

// AddLayers counts ids above -2 in colorChannelCount, so transparency (-1) is included and a mask
// (-2) is not. For grey and duotone a mask without transparency still adds a channel: {0, -2}
// counts 1 but expects 2 samples. With {-1, 0, -2} the count stays 2. For CMYK a mask alone leaves
// 4 samples and just switches the layout code to 3 with hasAlpha 1. Protection leads to layout
// code 4 for grey and indexed layers that have an alpha; the protected {0} rows stay at 2.
const LayerOffered kLayerOffers[] = {
    {{"protected grey layer", 1, 8, 2, kPixelKindIndexedAlpha, 2, 8, 4, {3, 1, 2, 0}, 256}, {-1, 0}, true},
    {{"grey layer", 1, 8, 2, kPixelKindIndexedAlpha, 2, 8, 2, {2, 0, U, U}, 256}, {-1, 0}, false},
    {{"grey layer whose mask joins its alpha", 1, 8, 2, kPixelKindIndexedAlpha, 2, 8, 2, {2, 0, U, U}, 256},
     {-1, 0, -2},
     false},
    {{"protected grey layer whose mask is its alpha", 1, 8, 2, kPixelKindIndexedAlpha, 2, 8, 4, {3, 1, 2, 0}, 256},
     {0, -2},
     true},
    {{"duotone layer whose mask is its alpha", 8, 8, 2, kPixelKindIndexedAlpha, 2, 8, 2, {2, 0, U, U}, 256},
     {-2, 0},
     false},
    {{"grey layer with a 16-bit mask as alpha", 1, 16, 2, kPixelKindIndexedAlpha, 2, 16, 2, {2, 0, U, U}, 256},
     {0, -2},
     false},
    {{"grey layer without alpha", 1, 8, 1, kPixelKindIndexed, 1, 8, 2, {2, 0, U, U}, 256}, {0}, true},
    {{"protected indexed layer", 2, 8, 2, kPixelKindIndexedAlpha, 2, 8, 4, {3, 1, 2, 0}, 256}, {-1, 0}, true},
    {{"RGB layer with transparency", 3, 8, 4, kPixelKindRGBA, 4, 8, 2, {1, 0, U, U}, 0}, {-1, 0, 1, 2}, true},
    {{"RGB 16-bit layer with transparency", 3, 16, 4, kPixelKindRGB16, 4, 16, 3, {6, 1, 0, U}, 0}, {-1, 0, 1, 2}, false},
    {{"indexed layer of one channel", 2, 8, 1, kPixelKindIndexed, 1, 8, 2, {2, 0, U, U}, 256}, {0}, true},
    {{"CMYK layer whose mask is its only alpha", 4, 8, 4, kPixelKindCMYK, 4, 8, 3, {4, 1, 0, U}, 0},
     {0, 1, 2, 3, -2},
     false},
    {{"CMYK layer with transparency", 4, 8, 5, kPixelKindCMYK, 5, 8, 3, {4, 1, 0, U}, 0}, {-1, 0, 1, 2, 3}, false},
    // A second mask (id -3 and below) is neither colour nor alpha: it counts nowhere.
    {{"RGB layer with a second mask", 3, 8, 4, kPixelKindRGBA, 4, 8, 2, {1, 0, U, U}, 0},
     {-1, 0, 1, 2, -2, -3},
     false},
    {{"RGB layer whose only extra entry is a second mask", 3, 8, 3, kPixelKindRGB, 3, 8, 1, {0, 0, U, U}, 0},
     {0, 1, 2, -3},
     false},
    {{"CMYK layer with a second mask and no alpha", 4, 8, 4, kPixelKindCMYK, 4, 8, 2, {4, 0, U, U}, 0},
     {0, 1, 2, 3, -3},
     false},
    {{"CMYK layer with a mask and a second mask", 4, 8, 4, kPixelKindCMYK, 4, 8, 3, {4, 1, 0, U}, 0},
     {0, 1, 2, 3, -2, -4},
     false},
    {{"grey layer with a second mask", 1, 8, 1, kPixelKindIndexed, 1, 8, 2, {2, 0, U, U}, 256}, {0, -3}, true},
    {{"RGB 32-bit layer with transparency", 3, 32, 4, kPixelKindRGBA, 4, 8, 2, {1, 0, U, U}, 0}, {-1, 0, 1, 2}, false},
    {{"Lab 16-bit layer with transparency", 9, 16, 4, kPixelKindRGBA, 4, 8, 2, {1, 0, U, U}, 0}, {-1, 0, 1, 2}, true},
};

TEST_F(Negotiation, SelectedLayerOfEveryKind) {
    for (const LayerOffered& layerOffer : kLayerOffers) {
        const Offered& offer = layerOffer.offer;
        std::memset(static_cast<void*>(&layout), 0x5A, sizeof layout);
        // The records and colour table of the previous row have to go before AddLayers and
        // ObtainColorTable set up new ones. The services are then bound again, as in SetUp.
        document.ReleaseDocument();
        document.BindServices(host.MemoryBlocks(), host.Allocator(), host.Services());
        // The header has one channel and the default size of 10 by 6, which differs from the
        // layer's. A negotiation that took its size from the document instead of the layer would
        // fail the checks below.
        Header(offer.mode, offer.depth, 1);
        // An indexed negotiation reads a table the document already has and does not make one.
        // Without this step the mode 2 rows would end in kZelErr_NoMemory.
        if (offer.mode == 2) {
            ASSERT_EQ(document.ObtainColorTable(), 0);
        }
        imbrel::LayerRecord* layers = AddLayers({{0}, layerOffer.channelIds});
        layers[1].transparencyProtected = layerOffer.transparencyProtected ? 1 : 0;
        // The bounds start away from zero so that the size has to be a difference: 110 - 10 is 100
        // rows and 70 - 20 is 50 columns. Taking bottom and right as the size would give 110 and
        // 70.
        layers[1].top = 10;
        layers[1].left = 20;
        layers[1].bottom = 110;
        layers[1].right = 70;
        hostapp::PropertyBag* selection = Selection(1);

        EXPECT_EQ(imbrel::SelectLayerFormat(document, selection, layout), 0) << offer.what;
        selection->Release();
        ExpectOffer(offer, layout);
        EXPECT_EQ(layout.pixels.rows, 100);
        EXPECT_EQ(layout.pixels.columns, 50);
        EXPECT_EQ(layout.pixels.rowBytes, offer.channels * 50) << offer.what;
        EXPECT_EQ(document.selectedLayer, 1);
    }
}

struct Refused {
    const char* what;
    std::int32_t mode;
    std::int16_t depth;
    std::int16_t channels;
};

// The limits differ by mode. RGB with one channel is accepted at 8 bits, but two channels are
// refused at 16. Grey without channels is accepted, indexed without channels is not. Depth 32 is
// accepted for grey, duotone and RGB and refused for the other modes listed here.
const Refused kRefusals[] = {
    {"multichannel", 7, 8, 3},
    {"Lab of depth 32", 9, 32, 3},
    {"Lab of depth 4", 9, 4, 3},
    {"Lab with two channels", 9, 8, 2},
    {"Lab 16-bit with two channels", 9, 16, 2},
    {"mode 5", 5, 8, 3},
    {"mode 65535", 65535, 8, 3},
    {"grey of depth 0", 1, 0, 1},
    {"grey of a negative depth", 1, -1, 1},
    {"grey of depth 9", 1, 9, 1},
    {"grey of depth 24", 1, 24, 1},
    {"duotone of depth 12", 8, 12, 1},
    {"bitmap of depth 8", 0, 8, 1},
    {"RGB of depth 1", 3, 1, 3},
    {"RGB of depth 4", 3, 4, 3},
    {"bitmap of depth 32", 0, 32, 1},
    {"indexed of depth 32", 2, 32, 1},
    {"CMYK of depth 32", 4, 32, 4},
    {"RGB 16-bit with two channels", 3, 16, 2},
    {"CMYK of depth 1", 4, 1, 4},
    {"indexed of depth 16", 2, 16, 1},
    {"indexed of depth 4", 2, 4, 1},
    {"indexed without channels", 2, 8, 0},
};

TEST_F(Negotiation, RefusesWhatCannotBeDeliveredBeforeAllocating) {
    for (const Refused& refused : kRefusals) {
        std::memset(static_cast<void*>(&layout), 0x5A, sizeof layout);
        Header(refused.mode, refused.depth, refused.channels);
        // Taken anew for every row, so that the comparison after the call shows that this refusal
        // asked the host for no block.
        const auto blocks = host.Counts().blocksRequested;
        EXPECT_EQ(NegotiateComposite(), kZelErr_NotThisFormat) << refused.what;
        EXPECT_EQ(host.Counts().blocksRequested, blocks) << refused.what;
        EXPECT_EQ(layout.pixels.pixelKind, kUntouched) << refused.what;
        // layoutCode has 16 bits, so the fill pattern is narrowed to 0x5A5A before the comparison.
        EXPECT_EQ(layout.layoutCode, static_cast<std::int16_t>(kUntouched)) << refused.what;
        EXPECT_EQ(layout.alpha.targetKind, kUntouched) << refused.what;
        EXPECT_EQ(layout.pixels.rows, 6) << "the shared fields are written first";
    }
}

TEST_F(Negotiation, SizesThatDoNotFitAreRefusedAsMemoryBeforeAnyIsAnnounced) {
    struct Size {
        const char* what;
        std::int32_t columns;
        std::int32_t rows;
    };
    // Three channels of 0x40000000 columns need 0xC0000000 bytes a row, above the signed limit of
    // 0x7FFFFFFF. Unlike an unsupported format, a bad size is refused before the shared fields are
    // written, which is why rows keeps its fill value.
    const Size kSizes[] = {
        {"rows of more bytes than a signed 32-bit number", 0x40000000, 6},
        {"negative columns", -1, 6},
        {"negative rows", 10, -1},
        {"the most negative columns and rows", -0x7FFFFFFF - 1, -0x7FFFFFFF - 1},
    };
    for (const Size& size : kSizes) {
        Header(3, 8, 3, size.columns, size.rows);
        EXPECT_EQ(NegotiateComposite(), kZelErr_NoMemory) << size.what;
        EXPECT_EQ(layout.pixels.rows, kUntouched) << size.what;
    }
    // This case succeeds and writes the layout, so it has to follow the loop: the loop relies on
    // the fill from SetUp and does not renew it.
    Header(3, 8, 3, 0, 0);
    EXPECT_EQ(NegotiateComposite(), 0) << "an empty image is still an image";
}

TEST_F(Negotiation, ResolutionIsTruncated) {
    // Truncation goes towards zero, so -3.7 becomes -3 and not -4. 1e12 must be limited to the
    // largest 32-bit value before the conversion, because converting a double outside the
    // integer's range is undefined in C++.
    const struct {
        double resolution;
        std::int32_t whole;
    } cases[] = {{72.0, 72}, {299.9, 299}, {0.5, 0}, {-3.7, -3}, {1e12, 0x7FFFFFFF}};
    Header(3, 8, 3);
    for (const auto& c : cases) {
        document.resolution = c.resolution;
        ASSERT_EQ(NegotiateComposite(), 0);
        EXPECT_EQ(layout.pixels.horizontalResolution, c.whole) << c.resolution;
        EXPECT_EQ(layout.pixels.verticalResolution, c.whole) << c.resolution;
    }
}

// Grey ramps: 16-bit entries in the description, the 8-bit value each shows in the byte table.
struct RampValue {
    // A depth of n bits has 2^n - 1 as its top index. The entry is index * 65535 / top, rounded
    // down, and the byte is the upper half of that entry.
    std::int16_t depth;
    int index;
    std::uint16_t entry;
    std::uint8_t byte;
};

// At depth 3, index 6 gives 6 * 65535 / 7 = 56172, whose upper byte is 219; scaling straight to 6
// * 255 / 7 would round down to 218. Indices above the top stay at white, as index 200 of depth 3
// shows. Depths 16 and 32 use the ramp of 8 bits, so index 77 gives 77 * 257 = 19789.
const RampValue kRampValues[] = {
    {1, 0, 0, 0},           {1, 1, 65535, 255},     {1, 255, 65535, 255},   {2, 1, 21845, 85},
    {2, 2, 43690, 170},     {2, 3, 65535, 255},     {2, 4, 65535, 255},     {3, 1, 9362, 36},
    {3, 6, 56172, 219},     {3, 7, 65535, 255},     {3, 200, 65535, 255},   {4, 1, 4369, 17},
    {4, 15, 65535, 255},    {7, 1, 516, 2},         {7, 64, 33025, 129},    {7, 127, 65535, 255},
    {8, 0, 0, 0},           {8, 1, 257, 1},         {8, 128, 32896, 128},   {8, 255, 65535, 255},
    {16, 77, 19789, 77},    {32, 77, 19789, 77},
};

TEST_F(Negotiation, GreyRampValues) {
    for (std::int32_t mode : {1, 8}) {
        for (const RampValue& value : kRampValues) {
            Header(mode, value.depth, 1);
            ASSERT_EQ(NegotiateComposite(), 0);
            const ColorEntry& entry = layout.pixels.colorEntries[value.index];
            SCOPED_TRACE(testing::Message() << "mode " << mode << " depth " << value.depth << " entry " << value.index);
            EXPECT_EQ(entry.reserved, 0);
            EXPECT_EQ(entry.red, value.entry);
            EXPECT_EQ(entry.green, value.entry);
            EXPECT_EQ(entry.blue, value.entry);
            ASSERT_NE(document.colorTable, nullptr);
            // The byte table holds three bytes per entry, red, green and blue in turn, so entry 77
            // begins at byte 231. On a grey ramp the three are equal.
            for (int c = 0; c < 3; ++c) EXPECT_EQ(document.colorTable[3 * value.index + c], value.byte);
        }
    }
}

TEST_F(Negotiation, EachRampReplacesTheTableBlock) {
    Header(1, 8, 1);
    // Each pass builds a new ramp. Had the earlier block been kept, three blocks would be live and
    // locked after the loop.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(NegotiateComposite(), 0);
    EXPECT_EQ(host.Counts().liveBlocks, 1);
    EXPECT_EQ(host.Counts().lockedBlocks, 1);
}

TEST_F(Negotiation, RampWithoutABlockIsNoMemory) {
    for (hostapp::Call refused : {hostapp::Call::AllocateBlock, hostapp::Call::LockBlock}) {
        // The first negotiation leaves a ramp of 8 bits behind, so the failure that follows has an
        // earlier block to deal with. The second uses depth 4, whose 16 colours tell its
        // description apart from the first one's 256.
        Header(1, 8, 1);
        ASSERT_EQ(NegotiateComposite(), 0);
        std::memset(static_cast<void*>(&layout), 0x5A, sizeof layout);
        Header(1, 4, 1);
        // A refused lock comes after the new block was allocated, so that block has to be freed as
        // well as the old one. Both paths must end with no live block.
        host.Faults().RefuseNthOf(refused, 1);
        EXPECT_EQ(NegotiateComposite(), kZelErr_NoMemory) << hostapp::CallName(refused);
        host.Faults().Clear();
        // The pixel description is complete before the ramp is built, so it looks valid even
        // though the call failed. Callers must go by the result and not by these fields.
        EXPECT_EQ(layout.pixels.pixelKind, kPixelKindIndexed);
        EXPECT_EQ(layout.pixels.colorCount, 16);
        // The pointer and the block handle are cleared together. Either one left over would refer
        // to memory already returned to the host.
        EXPECT_EQ(document.colorTable, nullptr);
        EXPECT_EQ(document.colorTableBlock, 0u);
        EXPECT_EQ(host.Counts().liveBlocks, 0) << "the earlier ramp was given back";
    }
}

TEST_F(Negotiation, RampWithoutAMemoryServiceIsNoMemory) {
    // Binding again replaces the memory service from SetUp with none. The negotiation must report
    // this as an error and not call through the null pointer.
    document.BindServices(nullptr, host.Allocator(), host.Services());
    Header(1, 8, 1);
    EXPECT_EQ(NegotiateComposite(), kZelErr_NoMemory);
}

TEST_F(Negotiation, IndexedTableIsWidenedToSixteenBits) {
    Header(2, 8, 1);
    ASSERT_EQ(document.ObtainColorTable(), 0);
    // The factor of 7 makes neighbouring bytes differ, so a mix-up of entries or components shows.
    // Entry 9 then gets three values that are easy to recognise once widened.
    for (int i = 0; i < imbrel::kColorTableBytes; ++i) document.colorTable[i] = static_cast<std::uint8_t>(i * 7);
    document.colorTable[3 * 9] = 0x12;
    document.colorTable[3 * 9 + 1] = 0x34;
    document.colorTable[3 * 9 + 2] = 0x56;
    ASSERT_EQ(NegotiateComposite(), 0);
    EXPECT_EQ(layout.pixels.colorCount, 256);
    const ColorEntry& entry = layout.pixels.colorEntries[9];
    EXPECT_EQ(entry.reserved, 0);
    EXPECT_EQ(entry.red, 0x1212);
    EXPECT_EQ(entry.green, 0x3434);
    EXPECT_EQ(entry.blue, 0x5656);
    // Byte 767 is the blue of entry 255, as 3 * 255 + 2 = 767. 767 * 7 = 5369 leaves 249 in a
    // byte, and widening multiplies by 257 to give 63993. The same factor turns 0x12 into 0x1212
    // and 255 into 65535.
    const std::uint8_t last = static_cast<std::uint8_t>(767 * 7);
    EXPECT_EQ(layout.pixels.colorEntries[255].blue, last * 257);
    EXPECT_EQ(document.colorTable[3 * 9], 0x12) << "the document's own table stays";
    // The one live block is the document's table from ObtainColorTable. Widening writes into the
    // layout's own entries and needs no block of its own.
    EXPECT_EQ(host.Counts().liveBlocks, 1);
}

TEST_F(Negotiation, IndexedWithoutATableIsNoMemory) {
    Header(2, 8, 1);
    // Grey builds its ramp during the negotiation, but indexed colours must come from the
    // document. With no table to read, the call fails instead of offering made-up colours.
    EXPECT_EQ(NegotiateComposite(), kZelErr_NoMemory);
}

TEST_F(Negotiation, ASelectionTheParseNoLongerHasReadsNoRecord) {
    // A later parse may find fewer layers than the selection named.
    Header(1, 8, 2);
    imbrel::LayerRecord* layers = AddLayers({{0, -2}});
    layers[0].transparencyProtected = 1;
    // One layer is present, so index 1 is already past the end and reading its record would leave
    // the allocation. Record 0 is made protected with a mask as alpha, which would give layout
    // code 4 and hasAlpha 1 if it were used by mistake. The expected values are those of the plain
    // composite with two channels.
    document.selectedLayer = 1;
    ASSERT_EQ(NegotiateComposite(), 0);
    EXPECT_EQ(layout.pixels.samplesPerPixel, 2);
    EXPECT_EQ(layout.layoutCode, 2);
    EXPECT_EQ(layout.alpha.hasAlpha, 0);
}

}  // namespace
}  // namespace reader_test
