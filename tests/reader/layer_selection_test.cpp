// Selecting a layer from the host's dictionary: the index, its refusals, and the negotiation it runs.
#include <gtest/gtest.h>

#include <limits>

#include "tests/reader/negotiation_fixture.h"

namespace reader_test {
namespace {

using LayerSelection = NegotiationTest;

// The selection is preset to 0 to show that a null dictionary resets it to -1. The 640 by 480
// comes from the header; the record made by AddLayers is 5 by 4, so a layer's size would show up
// here.
TEST_F(LayerSelection, NoDictionarySelectsTheComposite) {
    Header(3, 8, 3, 640, 480);
    AddLayers({{0, 1, 2}});
    document.selectedLayer = 0;
    ASSERT_EQ(imbrel::SelectLayerFormat(document, nullptr, layout), 0);
    EXPECT_EQ(document.selectedLayer, -1);
    EXPECT_EQ(layout.pixels.columns, 640);
    EXPECT_EQ(layout.pixels.rows, 480);
}

TEST_F(LayerSelection, IndicesOutsideTheLayersAreRefused) {
    Header(3, 8, 3);
    AddLayers({{0, 1, 2}, {0, 1, 2}});
    document.selectedLayer = 1;
    // With two layers, 2 is the first index past the end. The lowest value is written as a
    // subtraction because the literal 0x80000000 does not fit a signed 32-bit integer.
    for (std::int32_t index : {-1, 2, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
        hostapp::PropertyBag* selection = Selection(index);
        EXPECT_EQ(imbrel::SelectLayerFormat(document, selection, layout), kZelErr_InvalidArgument) << index;
        EXPECT_EQ(document.selectedLayer, 1);
        EXPECT_EQ(layout.pixels.rows, kUntouched) << "nothing is negotiated";
        selection->Release();
    }
}

TEST_F(LayerSelection, DictionaryWithoutAReadableIndexIsRefused) {
    Header(3, 8, 3);
    AddLayers({{0, 1, 2}});
    hostapp::PropertyBag* empty = host.NewBag();
    hostapp::PropertyBag* wrongType = host.NewBag();
    wrongType->PutValue(kZelValueString, "0", 0, "kZelSelectorKey_layerIndex");
    hostapp::PropertyBag* refused = Selection(0);
    for (hostapp::PropertyBag* selection : {empty, wrongType, refused}) {
        // This bag holds the valid index 0, so the refused read is the sole cause of its error.
        // The fault is armed in the last pass; armed earlier, it could be used up on another bag.
        if (selection == refused) host.Faults().RefuseNthOf(hostapp::Call::GetValue, 1);
        EXPECT_EQ(imbrel::SelectLayerFormat(document, selection, layout), kZelErr_InvalidArgument);
        EXPECT_EQ(document.selectedLayer, -1);
        EXPECT_EQ(layout.pixels.rows, kUntouched);
        selection->Release();
    }
}

// Inverted bounds make an empty layer; sizes beyond 32 bits no image can have.
TEST_F(LayerSelection, BoundsNoImageCanHaveAreRefused) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Sizes must be worked out in more than 32 bits. kMax - kMin is 4294967295, which wraps to -1
    // in 32 bits and would pass for an empty layer; kMin - kMax wraps to 1 and would pass for a
    // real one. A negative difference becomes 0 on its own axis: left 5 and right 4 give no
    // columns but keep the one row. The first case still fits, as 3 channels of 0x20000000 columns
    // make 0x60000000 bytes a row.
    const struct {
        const char* what;
        std::int32_t top, left, bottom, right;
        ZelResult result;
        std::int32_t rows, columns;  // announced on success
    } cases[] = {
        {"from the lowest column", 0, kMin, 1, kMin + 0x20000000, 0, 1, 0x20000000},
        {"empty", 3, 3, 3, 3, 0, 0, 0},
        {"width beyond 32 bits", 0, kMin, 1, kMax, kZelErr_NoMemory, 0, 0},
        {"height beyond 32 bits", kMin, 0, kMax, 1, kZelErr_NoMemory, 0, 0},
        {"right left of left: no columns", 0, 5, 1, 4, 0, 1, 0},
        {"bottom above top: no rows", 5, 0, 4, 1, 0, 0, 1},
        {"as a real document stores it", 0, 0, -1, 0, 0, 0, 0},
        {"inverted by more than 32 bits", kMax, kMax, kMin, kMin, 0, 0, 0},
    };
    Header(3, 8, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imbrel::LayerRecord* layers = AddLayers({{0, 1, 2}});
        layers[0].top = c.top;
        layers[0].left = c.left;
        layers[0].bottom = c.bottom;
        layers[0].right = c.right;
        // An earlier case that succeeded has written the layout, so it is refilled before
        // kUntouched can prove anything.
        std::memset(static_cast<void*>(&layout), 0x5A, sizeof layout);
        hostapp::PropertyBag* selection = Selection(0);
        EXPECT_EQ(imbrel::SelectLayerFormat(document, selection, layout), c.result);
        EXPECT_EQ(document.selectedLayer, c.result == 0 ? 0 : -1);
        if (c.result != 0) {
            EXPECT_EQ(layout.pixels.rows, kUntouched) << "nothing is negotiated";
        } else {
            EXPECT_EQ(layout.pixels.rows, c.rows);
            EXPECT_EQ(layout.pixels.columns, c.columns);
        }
        selection->Release();
        document.selectedLayer = -1;
        // AddLayers overwrites document.layers in the next pass, so these records must be given
        // back while the document still points at them.
        document.GiveBackLayers();
    }
}

TEST_F(LayerSelection, AFailedNegotiationKeepsTheEarlierSelection) {
    Header(1, 8, 1);
    AddLayers({{0}, {0}});
    hostapp::PropertyBag* first = Selection(0);
    hostapp::PropertyBag* second = Selection(1);
    ASSERT_EQ(imbrel::SelectLayerFormat(document, first, layout), 0);
    // The layers are grey because a grey layout needs a block for its ramp, which gives the second
    // negotiation something to fail on. The new index may therefore be stored only once the
    // negotiation has succeeded.
    host.Faults().RefuseNthOf(hostapp::Call::AllocateBlock, 1);
    EXPECT_EQ(imbrel::SelectLayerFormat(document, second, layout), kZelErr_NoMemory);
    host.Faults().Clear();
    EXPECT_EQ(document.selectedLayer, 0);
    first->Release();
    second->Release();
}

TEST_F(LayerSelection, TheRecordsDescribeTheLayerSelectedNow) {
    // A grey composite of two channels and a protected grey layer with transparency.
    Header(1, 8, 2);
    imbrel::LayerRecord* layers = AddLayers({{-1, 0}});
    layers[0].transparencyProtected = 1;
    hostapp::PropertyBag* selection = Selection(0);

    ASSERT_EQ(imbrel::SelectLayerFormat(document, selection, layout), 0);
    EXPECT_EQ(layout.layoutCode, 4) << "the protected layer's alpha is announced at once";
    EXPECT_EQ(layout.alpha.hasAlpha, 1);

    // The layout is not refilled between the two calls, so the 0 in hasAlpha must be written by
    // this one. The protected record is still in the document and must no longer count.
    ASSERT_EQ(imbrel::SelectLayerFormat(document, nullptr, layout), 0);
    EXPECT_EQ(layout.layoutCode, 2) << "the composite has no alpha announcement";
    EXPECT_EQ(layout.alpha.hasAlpha, 0);
    selection->Release();
}

}  // namespace
}  // namespace reader_test
