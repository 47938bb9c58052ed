// Selecting a layer from the host's dictionary: the index, its refusals, and the negotiation it runs.
#include <gtest/gtest.h>

#include "tests/reader/negotiation_fixture.h"

namespace reader_test {
namespace {

using LayerSelection = NegotiationTest;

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
        if (selection == refused) host.Faults().RefuseNthOf(hostapp::Call::GetValue, 1);
        EXPECT_EQ(imbrel::SelectLayerFormat(document, selection, layout), kZelErr_InvalidArgument);
        EXPECT_EQ(document.selectedLayer, -1);
        EXPECT_EQ(layout.pixels.rows, kUntouched);
        selection->Release();
    }
}

TEST_F(LayerSelection, BoundsWhoseExtentOverflowsAreRefused) {
    Header(3, 8, 3);
    imbrel::LayerRecord* layers = AddLayers({{0, 1, 2}});
    layers[0].left = -0x7FFFFFFF - 1;
    layers[0].right = 0x7FFFFFFF;
    hostapp::PropertyBag* selection = Selection(0);
    EXPECT_EQ(imbrel::SelectLayerFormat(document, selection, layout), kZelErr_NoMemory);
    EXPECT_EQ(document.selectedLayer, -1);
    selection->Release();
}

TEST_F(LayerSelection, AFailedNegotiationKeepsTheEarlierSelection) {
    Header(1, 8, 1);
    AddLayers({{0}, {0}});
    hostapp::PropertyBag* first = Selection(0);
    hostapp::PropertyBag* second = Selection(1);
    ASSERT_EQ(imbrel::SelectLayerFormat(document, first, layout), 0);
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

    ASSERT_EQ(imbrel::SelectLayerFormat(document, nullptr, layout), 0);
    EXPECT_EQ(layout.layoutCode, 2) << "the composite has no alpha announcement";
    EXPECT_EQ(layout.alpha.hasAlpha, 0);
    selection->Release();
}

}  // namespace
}  // namespace reader_test
