// The whole-image decoding of a writer-made document: parsed, selected, converted and decoded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "document/header.h"
#include "document/image_resources.h"
#include "document/layer_records.h"
#include "pixels/format_negotiation.h"
#include "pixels/image_decoding.h"
#include "tests/pixels/pixel_fixture.h"
#include "tests/support/bytes.h"

namespace pixels_test {

// Drives a document's bytes through head parsing, image selection, format conversion and decoding,
// and hands back the decoder's result. Decode runs the whole path and finishes in DecodeConverted,
// which needs only a parsed document and a converted layout.pixels, so a test can call it by
// itself after changing either. Both stay in the fixture after the call. kComposite stands for no
// selection: no bag is made and SelectLayerFormat gets a null pointer.
constexpr std::int32_t kComposite = -1;

class ImageDecodingTest : public PixelTest {
protected:
    // Parses the document, selects the image, converts it for `target` and decodes it. The block's
    // bytes land in `pixels`; the block is given back.
    ZelResult Decode(const docwriter::Bytes& bytes, std::int32_t layer, std::int32_t target,
                     docwriter::Bytes* pixels = nullptr) {
        StreamOver(bytes);
        ZelResult result = imbrel::ReadHeader(document);
        if (result == 0) result = imbrel::ReadColorModeData(document);
        if (result == 0) result = imbrel::ReadImageResources(document);
        if (result == 0) result = imbrel::ReadLayerSection(document);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function returning ZelResult; after a failure here the later steps still run.
        EXPECT_EQ(result, 0) << "the head parses";
        hostapp::PropertyBag* selection = nullptr;
        if (layer != kComposite) {
            selection = host.NewBag();
            selection->PutValue(kZelValueInt32, &layer, sizeof layer, "kZelSelectorKey_layerIndex");
        }
        result = imbrel::SelectLayerFormat(document, selection, layout);
        if (selection != nullptr) selection->Release();
        EXPECT_EQ(result, 0) << "the image negotiates";
        EXPECT_EQ(imbrel::ConvertFormat(document, target, layout.pixels), 0);
        return DecodeConverted(pixels);
    }

    ZelResult DecodeConverted(docwriter::Bytes* pixels) {
        ZelBlock block = 0;
        const ZelResult result = imbrel::DecodeImage(document, layout.pixels, &block);
        // Tests the block and not the result, so a block handed out along with an error is also
        // copied and freed.
        if (block != 0) {
            const auto* bytes = static_cast<const std::uint8_t*>(host.MemoryBlocks()->LockBlock(block));
            const std::size_t size = static_cast<std::size_t>(layout.pixels.rows) * layout.pixels.rowBytes;
            if (pixels != nullptr) pixels->assign(bytes, bytes + size);
            host.MemoryBlocks()->FreeBlock(block);
        } else if (pixels != nullptr) {
            pixels->clear();
        }
        EXPECT_EQ(host.Counts().liveBlocks, document.colorTableBlock != 0 ? 1 : 0) << "only the colour table stays";
        return result;
    }

    imbrel::PixelLayout layout{};
};

}  // namespace pixels_test
