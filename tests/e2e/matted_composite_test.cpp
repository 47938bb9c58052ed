// The composite of a document whose layer count is negated: its colour, stored matted with white,
// handed over straight wherever its transparency goes with it, and as stored everywhere else.
#include <optional>

#include "tests/e2e/import_fixture.h"
#include "tests/e2e/source_documents.h"

namespace e2e {
namespace {

using docwriter::CmykMode;
using docwriter::DuotoneMode;
using docwriter::GreyMode;
using docwriter::IndexedMode;
using docwriter::RgbMode;

// Raw rows, packed rows, and rows stored raw behind a byte-count table.
constexpr std::uint16_t kCompressions[] = {docwriter::Raw, docwriter::Packed, 2};

struct MattedCase {
    const char* name;
    std::uint16_t mode;
    std::uint16_t depth;
    std::int16_t channels;
    std::optional<std::int32_t> target;  // none: the sink keeps the kind it is offered
    Delivered delivered;
};

const MattedCase kCases[] = {
    // Delivered with the transparency: un-matted.
    {"grey 8 kept with alpha", GreyMode, 8, 2, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 2}},
    {"grey 8 with a further channel kept", GreyMode, 8, 3, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 3}},
    {"grey 8 to RGBA", GreyMode, 8, 2, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"grey 16 kept with alpha, as bytes", GreyMode, 16, 2, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 2}},
    {"grey 16 to RGBA", GreyMode, 16, 2, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"RGB 8 with alpha", RgbMode, 8, 4, std::nullopt, {kPixelKindRGBA, 4}},
    {"RGB 8 with alpha and a further channel", RgbMode, 8, 5, std::nullopt, {kPixelKindRGBA, 5}},
    {"RGB 16 with alpha kept", RgbMode, 16, 4, std::nullopt, {kPixelKindRGB16, 4}},
    {"RGB 16 with alpha and a further channel kept", RgbMode, 16, 5, std::nullopt, {kPixelKindRGB16, 5}},
    {"RGB 16 with alpha to RGBA 8", RgbMode, 16, 4, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    // Delivered without it: the matted colour as stored.
    {"grey 8 as offered: alpha dropped", GreyMode, 8, 2, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey 8 to RGB", GreyMode, 8, 2, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"grey 16 to RGB", GreyMode, 16, 2, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB 8 with alpha to RGB", RgbMode, 8, 4, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB 16 with alpha to RGB 8", RgbMode, 16, 4, kPixelKindRGB, {kPixelKindRGB, 3}},
    // Modes and depths whose colour is not matted.
    {"duotone 8 to RGBA", DuotoneMode, 8, 2, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"indexed with a second channel to RGBA", IndexedMode, 8, 2, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"CMYK of 5 channels", CmykMode, 8, 5, std::nullopt, {kPixelKindCMYK, 5}},
    {"CMYK of 5 channels to RGBA", CmykMode, 8, 5, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"grey 4 kept with alpha", GreyMode, 4, 2, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 2}},
    {"grey 32 to RGBA", GreyMode, 32, 2, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"RGB 32 with alpha", RgbMode, 32, 4, std::nullopt, {kPixelKindRGBA, 4}},
};

bool StoresMattedColour(const MattedCase& c) {
    return (c.mode == GreyMode || c.mode == RgbMode) && (c.depth == 8 || c.depth == 16);
}

class MattedImport : public ImportTest {};

TEST_F(MattedImport, DeliveredWithAndWithoutItsTransparency) {
    for (const MattedCase& c : kCases) {
        Source patterned = CompositeSource(c.mode, c.depth, 13, 5, c.channels);
        for (const std::uint16_t compression : kCompressions) {
            SCOPED_TRACE(testing::Message() << c.name << ", compression " << compression);
            // Any pair of stored colour and alpha, colours darker than black matted among them.
            patterned.matted = true;
            docwriter::Document negated = NegatedCountDocument(patterned, compression);
            ExpectDelivered(negated.bytes(), std::nullopt, patterned, c.target, c.delivered);
            // The same planes under a positive count are delivered as stored.
            patterned.matted = false;
            negated.layerCount(1);
            ExpectDelivered(negated.bytes(), std::nullopt, patterned, c.target, c.delivered);
            if (!StoresMattedColour(c)) continue;
            // Straight colour matted with white by the writer, as the editor stores it.
            const StoredComposite stored = MattedComposite(WithAlphaEdges(patterned), compression);
            ExpectDelivered(stored.document.bytes(), std::nullopt, stored.source, c.target, c.delivered);
        }
    }
}

// Large enough for the bands on worker threads.
TEST_F(MattedImport, LargeImages) {
    const MattedCase cases[] = {
        {"RGB 16 with alpha to RGBA 8", RgbMode, 16, 4, kPixelKindRGBA, {kPixelKindRGBA, 4}},
        {"grey 8 with a further channel kept", GreyMode, 8, 3, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 3}},
    };
    for (const MattedCase& c : cases) {
        for (const std::uint16_t compression : {docwriter::Raw, docwriter::Packed}) {
            SCOPED_TRACE(testing::Message() << c.name << ", compression " << compression);
            const StoredComposite stored =
                MattedComposite(WithAlphaEdges(CompositeSource(c.mode, c.depth, 1400, 800, c.channels)), compression);
            ExpectDelivered(stored.document.bytes(), std::nullopt, stored.source, c.target, c.delivered);
        }
    }
}

// Read row by row beside their transparency, the colours need row buffers, never a plane.
TEST_F(MattedImport, MemoryBeyondTheImageBlockDoesNotGrowWithTheRows) {
    auto beyondTheBlock = [this](std::uint32_t rows) {
        const Source straight = WithAlphaEdges(CompositeSource(RgbMode, 16, 40, rows, 4));
        const docwriter::Bytes bytes = MattedComposite(straight, docwriter::Raw).document.bytes();
        host.ResetPeak();
        const Imported imported = Import(bytes, std::nullopt, kPixelKindRGBA);
        EXPECT_EQ(imported.result, 0);
        const PixelDescription& pixels = imported.image.pixels;
        return host.Counts().peakBlockBytes - std::int64_t{pixels.rows} * pixels.rowBytes;
    };
    EXPECT_EQ(beyondTheBlock(4), beyondTheBlock(400));
}

// Layers are never matted: their colour goes with their transparency as stored.
TEST_F(MattedImport, LayersAreDeliveredAsStored) {
    const struct {
        const char* name;
        std::uint16_t mode;
        std::uint16_t depth;
        std::vector<std::int16_t> ids;
        LayerPlace place;
    } cases[] = {
        {"RGB 8", RgbMode, 8, {-1, 0, 1, 2}, LayerPlace::Info},
        {"RGB 16 in the layer block", RgbMode, 16, {-1, 0, 1, 2}, LayerPlace::Block},
        {"grey 8", GreyMode, 8, {-1, 0}, LayerPlace::Info},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Source layer = LayerSource(c.mode, c.depth, {2, 3, 9, 14}, c.ids);
        docwriter::Document doc = LayerDocument(layer, true, {docwriter::Packed}, c.place);
        doc.negateLayerCount();
        ExpectDelivered(doc.bytes(), 1, layer, kPixelKindRGBA, {kPixelKindRGBA, 4});
    }
}

}  // namespace
}  // namespace e2e
