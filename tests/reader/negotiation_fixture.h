// A DocumentState bound to the stand-in host, filled by hand, for tests of the negotiation functions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "document/document_state.h"
#include "hostapp/host.h"
#include "pixels/format_negotiation.h"

namespace reader_test {

// Values no negotiation writes, to show which fields it left alone.
constexpr std::int32_t kUntouched = 0x5A5A5A5A;

class NegotiationTest : public ::testing::Test {
protected:
    void SetUp() override {
        document.BindServices(host.MemoryBlocks(), host.Allocator(), host.Services());
        std::memset(static_cast<void*>(&layout), 0x5A, sizeof layout);
    }

    void TearDown() override {
        document.ReleaseDocument();
        EXPECT_TRUE(host.Clean()) << host.Describe();
    }

    void Header(std::int32_t mode, std::int16_t depth, std::int16_t channels, std::int32_t columns = 10,
                std::int32_t rows = 6) {
        document.colorMode = mode;
        document.bitDepth = depth;
        document.channelCount = channels;
        document.columnCount = columns;
        document.rowCount = rows;
    }

    ZelResult NegotiateComposite() {
        return imbrel::NegotiateFormat(document, layout, document.channelCount, document.columnCount,
                                       document.rowCount);
    }

    // Layer records from the host allocator, as the parser leaves them; each has the given channel ids.
    imbrel::LayerRecord* AddLayers(std::initializer_list<std::initializer_list<std::int32_t>> channelIds) {
        const auto count = static_cast<std::int16_t>(channelIds.size());
        void* memory = host.Allocator()->Allocate(static_cast<std::uint32_t>(sizeof(imbrel::LayerRecord) * count));
        document.layers = static_cast<imbrel::LayerRecord*>(memory);
        document.layerCount = count;
        std::memset(memory, 0, sizeof(imbrel::LayerRecord) * count);
        int k = 0;
        for (const auto& ids : channelIds) {
            imbrel::LayerRecord& layer = document.layers[k++];
            for (std::int32_t id : ids) {
                layer.channelIds[layer.channelCount++] = id;
                if (id == -2) {
                    layer.hasUserMask = 1;
                } else if (id > -2) {
                    ++layer.colorChannelCount;
                }
            }
            layer.bottom = 4;
            layer.right = 5;
        }
        return document.layers;
    }

    // A selection dictionary of the host's, holding one layer index.
    hostapp::PropertyBag* Selection(std::int32_t index) {
        hostapp::PropertyBag* bag = host.NewBag();
        bag->PutValue(kZelValueInt32, &index, sizeof index, "kZelSelectorKey_layerIndex");
        return bag;
    }

    hostapp::Host host;
    imbrel::DocumentState document;
    imbrel::PixelLayout layout;
};

}  // namespace reader_test
