// A selected layer of every colour mode and depth, with transparency and user masks, imported
// into a sink of each target kind.
#include <optional>
#include <vector>

#include "tests/e2e/import_fixture.h"
#include "tests/e2e/source_documents.h"

namespace e2e {
namespace {

using docwriter::BitmapMode;
using docwriter::CmykMode;
using docwriter::DuotoneMode;
using docwriter::GreyMode;
using docwriter::IndexedMode;
using docwriter::LabMode;
using docwriter::Rect;
using docwriter::RgbMode;
using e2e::LayerPlace;

// The same index goes to Select, to GetLayerProperties and to ExpectDelivered, so each document
// that LayerDocument builds must hold at least two layers for these tests to reach the layer under
// test.
constexpr std::int32_t kLayer = 1;  // layer 0 comes first, so the layer's data follows another's

// Every channel raw, packed, zip, raw behind a table (an unknown word) or, at the depths that have
// it, zip with prediction; and the kinds mixed within one layer.
std::vector<std::vector<std::uint16_t>> CompressionSets(std::uint16_t depth) {
    using docwriter::Packed, docwriter::Raw, docwriter::Zip, docwriter::ZipPredicted;
    // A set need not be as long as the layer's channel list: {Raw} serves layers of one channel as
    // well as of six. The tests use depths 1, 2, 3 and 5 too, and those stop at these four sets.
    std::vector<std::vector<std::uint16_t>> sets = {{Raw}, {Packed}, {Zip}, {Packed, Raw, Zip, 4}};
    // Depths 8, 16 and 32 end up with six sets, the other depths with four. A depth added to the
    // cases runs without prediction until it is named here.
    if (depth == 8 || depth == 16 || depth == 32) {
        sets.push_back({ZipPredicted});
        sets.push_back({ZipPredicted, Packed, Zip, Raw});
    }
    return sets;
}

// Documents of 16 and 32 bits keep their layers in the layer block as real ones do; the layer
// info holds them as well as ever.
std::vector<LayerPlace> PlacesFor(std::uint16_t depth) {
    // Both places are returned for these depths, so ExpectLayer doubles its work for them: two
    // places times six compression sets make twelve documents for one case.
    if (depth == 16 || depth == 32) return {LayerPlace::Block, LayerPlace::Info};
    return {LayerPlace::Info};
}

// A layer 5 rows by 9 columns (a bitmap row ends inside a byte), away from the document's top left.
constexpr Rect kBounds = {2, 3, 7, 12};
// A mask reaching above and right of the layer, its left and bottom edges inside.
const SourceMask kMask = {{1, 5, 5, 14}, 200};

// One import of a layer at kBounds. The ids are listed in the order the channels are stored: 0 and
// up are colours, -1 is transparency, -2 the mask and -3 a second mask. The order matters, since
// several cases differ from another only in it and must deliver the same description.
struct LayerCase {
    const char* name;
    std::uint16_t mode;
    std::uint16_t depth;
    std::vector<std::int16_t> ids;
    // Goes into the stored document only; the expected effect must be spelled out in `delivered`.
    // It matters for grey, duotone and indexed layers: grey {-1, 0} with no target delivers two
    // channels when it is set and one when it is not. The RGB, CMYK and Lab cases leave it false
    // and still deliver their transparency.
    bool transparencyProtected;
    std::optional<std::int32_t> target;  // none: the sink keeps the kind it is offered
    // The pixel kind and the channel count the sink must be told, alpha included: CMYK with
    // transparency is 5, four inks and the alpha. It can differ from `target`, because a request
    // may go unmet: RGB 32 asked for RGB 16 still arrives as RGBA with 4 channels.
    Delivered delivered;
};

// A mask with no transparency beside it becomes the alpha only where the delivered kind has one.
// RGB {0, 1, 2, -2} with no target stays at 3 channels, while the same ids at 16 bits with target
// RGBA deliver 4. With transparency present the mask adds no channel of its own: {-1, 0, 1, 2, -2}
// gives 4, not 5. Lab and 32-bit layers arrive in 8-bit kinds even when RGB 16 is asked for.
const LayerCase kCases[] = {
    {"bitmap kept as bits", BitmapMode, 1, {0}, false, kPixelKindBitmap, {kPixelKindBitmap, 1}},
    {"bitmap as indexed", BitmapMode, 1, {0}, false, std::nullopt, {kPixelKindIndexed, 1}},
    {"bitmap to RGB", BitmapMode, 1, {0}, false, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"bitmap with a 1-bit mask stored first", BitmapMode, 1, {-2, 0}, false, kPixelKindBitmap, {kPixelKindBitmap, 1}},
    {"grey", GreyMode, 8, {0}, false, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey with protected transparency", GreyMode, 8, {-1, 0}, true, std::nullopt, {kPixelKindIndexedAlpha, 2}},
    {"grey with transparency as offered: dropped", GreyMode, 8, {-1, 0}, false, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey with transparency and mask", GreyMode, 8, {-1, 0, -2}, true, std::nullopt, {kPixelKindIndexedAlpha, 2}},
    {"grey with transparency and mask kept", GreyMode, 8, {-1, 0, -2}, false, kPixelKindIndexedAlpha,
     {kPixelKindIndexedAlpha, 2}},
    {"grey with only a mask: the mask is the alpha", GreyMode, 8, {0, -2}, true, std::nullopt,
     {kPixelKindIndexedAlpha, 2}},
    {"grey with only a mask as offered: dropped", GreyMode, 8, {0, -2}, false, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey 16 with only a mask to RGBA", GreyMode, 16, {0, -2}, false, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"duotone with only a mask, stored first, kept", DuotoneMode, 8, {-2, 0}, false, kPixelKindIndexedAlpha,
     {kPixelKindIndexedAlpha, 2}},
    {"grey with transparency and mask to RGBA", GreyMode, 8, {-1, 0, -2}, false, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"grey with transparency to RGB", GreyMode, 8, {-1, 0}, true, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"grey 16 with transparency and mask", GreyMode, 16, {-1, 0, -2}, true, std::nullopt, {kPixelKindIndexedAlpha, 2}},
    {"grey 16 with transparency and mask to RGBA", GreyMode, 16, {-1, 0, -2}, true, kPixelKindRGBA,
     {kPixelKindRGBA, 4}},
    {"grey 3", GreyMode, 3, {0}, false, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey 2 with transparency and mask: amounts span 0 to 255", GreyMode, 2, {-1, 0, -2}, true, std::nullopt,
     {kPixelKindIndexedAlpha, 2}},
    {"grey 1 with transparency to RGBA", GreyMode, 1, {-1, 0}, false, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"grey 5 with only a mask", GreyMode, 5, {0, -2}, true, std::nullopt, {kPixelKindIndexedAlpha, 2}},
    {"grey 5 to RGB", GreyMode, 5, {0}, false, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"duotone with protected transparency", DuotoneMode, 8, {-1, 0}, true, std::nullopt, {kPixelKindIndexedAlpha, 2}},
    {"duotone 16 with transparency and mask", DuotoneMode, 16, {-1, 0, -2}, true, std::nullopt,
     {kPixelKindIndexedAlpha, 2}},
    {"duotone with transparency and mask to RGBA", DuotoneMode, 8, {-1, 0, -2}, false, kPixelKindRGBA,
     {kPixelKindRGBA, 4}},
    {"indexed", IndexedMode, 8, {0}, false, std::nullopt, {kPixelKindIndexed, 1}},
    {"indexed to RGB", IndexedMode, 8, {0}, false, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"indexed with protected transparency", IndexedMode, 8, {-1, 0}, true, std::nullopt, {kPixelKindIndexedAlpha, 2}},
    {"indexed with transparency to RGBA", IndexedMode, 8, {-1, 0}, true, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"indexed with transparency and mask to RGBA", IndexedMode, 8, {-1, 0, -2}, false, kPixelKindRGBA,
     {kPixelKindRGBA, 4}},
    {"indexed with transparency to RGB", IndexedMode, 8, {-1, 0}, true, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB", RgbMode, 8, {0, 1, 2}, false, std::nullopt, {kPixelKindRGB, 3}},
    {"RGB colour channels out of order", RgbMode, 8, {2, 0, 1}, false, std::nullopt, {kPixelKindRGB, 3}},
    {"RGB with transparency", RgbMode, 8, {-1, 0, 1, 2}, false, std::nullopt, {kPixelKindRGBA, 4}},
    {"RGB with transparency to RGB", RgbMode, 8, {-1, 0, 1, 2}, false, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB with transparency and mask", RgbMode, 8, {-1, 0, 1, 2, -2}, false, std::nullopt, {kPixelKindRGBA, 4}},
    {"RGB with transparency and mask to RGB", RgbMode, 8, {-1, 0, 1, 2, -2}, false, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB with only a mask: no alpha to take it", RgbMode, 8, {0, 1, 2, -2}, false, std::nullopt, {kPixelKindRGB, 3}},
    {"RGB with the mask stored before the transparency", RgbMode, 8, {-2, -1, 0, 1, 2}, false, std::nullopt,
     {kPixelKindRGBA, 4}},
    {"RGB with the mask stored first and transparency last", RgbMode, 8, {-2, 0, 1, 2, -1}, false, std::nullopt,
     {kPixelKindRGBA, 4}},
    {"RGB with a channel -3 passed over and counted nowhere", RgbMode, 8, {0, -3, 1, 2}, false, std::nullopt,
     {kPixelKindRGB, 3}},
    {"RGB with a pixel mask and a second mask", RgbMode, 8, {-1, 0, 1, 2, -2, -3}, false, std::nullopt,
     {kPixelKindRGBA, 4}},
    {"RGB 16 with a pixel mask and a second mask stored first", RgbMode, 16, {-3, -1, 0, 1, 2, -2}, false,
     std::nullopt, {kPixelKindRGB16, 4}},
    {"RGB 16", RgbMode, 16, {0, 1, 2}, false, std::nullopt, {kPixelKindRGB16, 3}},
    {"RGB 16 with transparency", RgbMode, 16, {-1, 0, 1, 2}, false, std::nullopt, {kPixelKindRGB16, 4}},
    {"RGB 16 with transparency and mask", RgbMode, 16, {-1, 0, 1, 2, -2}, false, std::nullopt, {kPixelKindRGB16, 4}},
    {"RGB 16 with transparency and mask to RGBA 8", RgbMode, 16, {-1, 0, 1, 2, -2}, false, kPixelKindRGBA,
     {kPixelKindRGBA, 4}},
    {"RGB 16 with transparency to RGB 8", RgbMode, 16, {-1, 0, 1, 2}, false, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB 16 with only a mask to RGBA 8", RgbMode, 16, {0, 1, 2, -2}, false, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"grey 32", GreyMode, 32, {0}, false, std::nullopt, {kPixelKindIndexed, 1}},
    {"grey 32 with transparency and mask", GreyMode, 32, {-1, 0, -2}, true, std::nullopt,
     {kPixelKindIndexedAlpha, 2}},
    {"grey 32 with only a mask to RGBA", GreyMode, 32, {0, -2}, false, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"duotone 32 with transparency to RGB", DuotoneMode, 32, {-1, 0}, true, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"RGB 32", RgbMode, 32, {0, 1, 2}, false, std::nullopt, {kPixelKindRGB, 3}},
    {"RGB 32 with transparency and mask", RgbMode, 32, {-1, 0, 1, 2, -2}, false, std::nullopt, {kPixelKindRGBA, 4}},
    {"RGB 32 with transparency and mask to RGB", RgbMode, 32, {-1, 0, 1, 2, -2}, false, kPixelKindRGB,
     {kPixelKindRGB, 3}},
    {"RGB 32 asked for RGB 16: bytes as offered", RgbMode, 32, {-1, 0, 1, 2}, false, kPixelKindRGB16,
     {kPixelKindRGBA, 4}},
    {"RGB 32 with a second mask, colours out of order", RgbMode, 32, {2, -3, 0, -1, 1}, false, std::nullopt,
     {kPixelKindRGBA, 4}},
    {"CMYK", CmykMode, 8, {0, 1, 2, 3}, false, std::nullopt, {kPixelKindCMYK, 4}},
    {"CMYK to RGB", CmykMode, 8, {0, 1, 2, 3}, false, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"CMYK with transparency", CmykMode, 8, {-1, 0, 1, 2, 3}, false, std::nullopt, {kPixelKindCMYK, 5}},
    {"CMYK with transparency to RGBA", CmykMode, 8, {-1, 0, 1, 2, 3}, false, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"CMYK with transparency to RGB", CmykMode, 8, {-1, 0, 1, 2, 3}, false, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"CMYK with transparency and mask", CmykMode, 8, {-1, 0, 1, 2, 3, -2}, false, std::nullopt, {kPixelKindCMYK, 5}},
    {"CMYK with transparency and mask to RGBA", CmykMode, 8, {-1, 0, 1, 2, 3, -2}, false, kPixelKindRGBA,
     {kPixelKindRGBA, 4}},
    {"CMYK with only a mask, kept: the inks alone", CmykMode, 8, {0, 1, 2, 3, -2}, false, std::nullopt,
     {kPixelKindCMYK, 4}},
    {"CMYK with only a mask to RGBA", CmykMode, 8, {0, 1, 2, 3, -2}, false, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    {"CMYK 16 with transparency and mask to RGBA", CmykMode, 16, {-1, 0, 1, 2, 3, -2}, false, kPixelKindRGBA,
     {kPixelKindRGBA, 4}},
    {"CMYK with black stored before the colours, to RGB", CmykMode, 8, {3, 0, 1, 2}, false, kPixelKindRGB,
     {kPixelKindRGB, 3}},
    {"CMYK with the channels in reverse, to RGBA", CmykMode, 8, {-1, 3, 2, 1, 0}, false, kPixelKindRGBA,
     {kPixelKindRGBA, 4}},
    {"CMYK with black stored before the colours, kept", CmykMode, 8, {3, 0, 1, 2}, false, std::nullopt,
     {kPixelKindCMYK, 4}},
    // Lab: the colours of the three values of each pixel together, as sRGB; the rest as for RGB.
    {"Lab", LabMode, 8, {0, 1, 2}, false, std::nullopt, {kPixelKindRGB, 3}},
    {"Lab colour channels out of order", LabMode, 8, {2, 0, 1}, false, std::nullopt, {kPixelKindRGB, 3}},
    {"Lab with transparency and mask", LabMode, 8, {-1, 0, 1, 2, -2}, false, std::nullopt, {kPixelKindRGBA, 4}},
    {"Lab with transparency and mask to RGB", LabMode, 8, {-1, 0, 1, 2, -2}, false, kPixelKindRGB,
     {kPixelKindRGB, 3}},
    {"Lab without a*: stored 0", LabMode, 8, {-1, 2, 0, 4}, false, std::nullopt, {kPixelKindRGBA, 4}},
    {"Lab 16", LabMode, 16, {0, 1, 2}, false, std::nullopt, {kPixelKindRGB, 3}},
    {"Lab 16 with transparency and mask", LabMode, 16, {-1, 0, 1, 2, -2}, false, std::nullopt, {kPixelKindRGBA, 4}},
    {"Lab 16 with transparency to RGB", LabMode, 16, {-1, 0, 1, 2}, false, kPixelKindRGB, {kPixelKindRGB, 3}},
    {"Lab 16 asked for RGB 16: 8 bits as offered", LabMode, 16, {-1, 0, 1, 2}, false, kPixelKindRGB16,
     {kPixelKindRGBA, 4}},
    {"Lab 16 with a second mask, colours out of order", LabMode, 16, {2, -3, 0, -1, 1}, false, std::nullopt,
     {kPixelKindRGBA, 4}},
    {"Lab 16 without a*, transparency first: stored 0", LabMode, 16, {-1, 2, 0, 4}, false, std::nullopt,
     {kPixelKindRGBA, 4}},
};

// Adds the sweep over storage forms to the shared import fixture, so that a test states only the
// picture, the request and the description it expects.
class LayerImport : public ImportTest {
protected:
    // Stores one source in every place and compression set its depth allows and expects the same
    // delivery each time, since storage must not show in the pixels. An 8-bit source makes 6
    // documents, a 16-bit or 32-bit one 12, and a 3-bit one 4. Keep that factor in mind when
    // adding cases or large bounds.
    void ExpectLayer(const Source& source, bool transparencyProtected, std::optional<std::int32_t> target,
                     const Delivered& delivered) {
        for (const LayerPlace place : PlacesFor(source.depth)) {
            for (const std::vector<std::uint16_t>& compressions : CompressionSets(source.depth)) {
                // The first word alone would not identify the set, as {Packed} and the mixed set
                // both begin with Packed. The set's size settles it: "of 1" is the uniform set,
                // "of 4" the mixed one.
                SCOPED_TRACE(testing::Message() << (place == LayerPlace::Block ? "in the layer block" : "in the layer info")
                                                << ", first compression " << compressions[0] << " of "
                                                << compressions.size());
                // The document is rebuilt for each combination, while the source it is compared
                // with stays the same. A failure in only some combinations therefore points at
                // reading the storage, and one in all of them at the conversion or the reference.
                const docwriter::Bytes bytes = LayerDocument(source, transparencyProtected, compressions, place).bytes();
                ExpectDelivered(bytes, kLayer, source, target, delivered);
            }
        }
    }
};

// Walks the table with the layer's bounds and mask held fixed, so the cases differ only in mode,
// depth, channels, protection and target. Masks and bounds are varied by the two tests that
// follow.
TEST_F(LayerImport, EveryModeAndDepthToEachTarget) {
    for (const LayerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // kMask is handed over for every case, including those whose ids hold no -2 and so store
        // no mask channel.
        ExpectLayer(LayerSource(c.mode, c.depth, kBounds, c.ids, kMask), c.transparencyProtected, c.target,
                    c.delivered);
    }
}

// A mask setting to be tried against a layer at kBounds. The names describe where the mask lies
// relative to that rectangle, so changing kBounds means revising the table.
struct MaskCase {
    const char* name;
    // The rectangle is top, left, bottom, right, with bottom and right exclusive. The three flags
    // at the end are relative, disabled and inverted, in that order, and count as false when left
    // out.
    SourceMask mask;
};

// Rectangles are in document coordinates unless marked relative. The layer covers rows 2 to 6 and
// columns 3 to 11, so a mask starting at column 12 or ending at 3 touches it without sharing a
// pixel. Relative {1, 2, 3, 5} is shifted by the layer's top 2 and left 3 to {3, 5, 5, 8}, which
// is inside; relative {-1, -1, 2, 3} becomes {1, 2, 4, 6}, one row and one column out at the top
// left.
const MaskCase kMasks[] = {
    {"inside the layer", {{3, 5, 6, 9}, 0}},
    {"over the top left corner", {{0, 1, 4, 6}, 200}},
    {"over the bottom right corner", {{5, 8, 10, 14}, 255}},
    {"larger than the layer on every side", {{0, 0, 10, 14}, 0}},
    {"wholly right of the layer", {{2, 12, 7, 15}, 200}},
    {"wholly left of the layer", {{2, 0, 7, 3}, 200}},
    {"wholly above the layer", {{-3, 3, 1, 11}, 90}},
    {"wholly below the layer", {{8, 3, 11, 11}, 90}},
    {"empty", {{4, 4, 4, 4}, 77}},
    {"upside down: no rows, no columns", {{6, 9, 3, 5}, 77}},
    {"relative, inside", {{1, 2, 3, 5}, 0, true}},
    {"relative, over the top left corner", {{-1, -1, 2, 3}, 200, true}},
    {"disabled", {{3, 5, 6, 9}, 0, false, true}},
    {"disabled, relative", {{-1, -1, 2, 3}, 200, true, true}},
    {"inverted", {{3, 5, 6, 9}, 0, false, false, true}},
    {"inverted, over the bottom right corner", {{5, 8, 10, 14}, 200, false, false, true}},
    {"inverted, relative", {{1, 2, 3, 5}, 255, true, false, true}},
};

// Each mask on layers that scale the transparency with it, and on layers whose alpha it alone gives.
TEST_F(LayerImport, MasksAtEveryPlaceAndSetting) {
    struct Holder {
        std::uint16_t mode;
        std::uint16_t depth;
        std::vector<std::int16_t> ids;
        // Not optional here, unlike in LayerCase: the layers are stored with unprotected
        // transparency, and a grey one would have its alpha dropped if the sink took the kind
        // offered.
        std::int32_t target;
        Delivered delivered;
    };
    // Each entry delivers a kind with an alpha channel, since without one the mask would leave no
    // trace in the result. Those without -1 take their alpha from the mask alone; the others
    // combine it with the transparency.
    const Holder holders[] = {
        {RgbMode, 8, {-1, 0, 1, 2, -2}, kPixelKindRGBA, {kPixelKindRGBA, 4}},
        {GreyMode, 8, {-1, 0, -2}, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 2}},
        {GreyMode, 8, {0, -2}, kPixelKindIndexedAlpha, {kPixelKindIndexedAlpha, 2}},
        {RgbMode, 16, {0, 1, 2, -2}, kPixelKindRGBA, {kPixelKindRGBA, 4}},
        {RgbMode, 16, {-1, 0, 1, 2, -2}, kPixelKindRGB16, {kPixelKindRGB16, 4}},
        {RgbMode, 32, {-1, 0, 1, 2, -2}, kPixelKindRGBA, {kPixelKindRGBA, 4}},
        {CmykMode, 8, {-1, 0, 1, 2, 3, -2}, kPixelKindCMYK, {kPixelKindCMYK, 5}},
        {CmykMode, 8, {0, 1, 2, 3, -2}, kPixelKindRGBA, {kPixelKindRGBA, 4}},
        {LabMode, 16, {-1, 0, 1, 2, -2}, kPixelKindRGBA, {kPixelKindRGBA, 4}},
    };
    // 17 masks on 9 layers make 153 calls of ExpectLayer. For each mask the five 8-bit layers
    // store 6 documents and the four deeper ones 12, which is 78 documents, or 1326 in all; a new
    // holder is paid for 17 times.
    for (const MaskCase& m : kMasks) {
        for (const Holder& h : holders) {
            // Mode and depth do not single out a holder: grey 8, RGB 16 and CMYK 8 appear twice
            // each. The channel count tells the two apart, for example 3 and 2 for grey.
            SCOPED_TRACE(testing::Message() << "mask " << m.name << ", mode " << h.mode << " depth " << h.depth
                                            << " with " << h.ids.size() << " channels");
            ExpectLayer(LayerSource(h.mode, h.depth, kBounds, h.ids, m.mask), false, h.target, h.delivered);
        }
    }
}

// Varies the layer's rectangle, including ones with negative edges and ones that hold no pixels.
// The same kind and channel count are expected throughout, so an empty layer must still be
// described like a full one.
TEST_F(LayerImport, LayersAtEveryPlace) {
    // Bounds are top, left, bottom, right. The tall entry runs from -10 to 33000, which is 33010
    // rows and above 32767; it is kept to two columns so that the documents stay small. The wide
    // one has 300 columns in two rows. In the last entry the bottom lies above the top and the
    // width is zero as well.
    const struct {
        const char* name;
        Rect bounds;
    } places[] = {
        {"at the document's top left", {0, 0, 4, 6}},
        {"partly outside the document", {-2, -3, 3, 6}},
        {"one pixel", {5, 5, 6, 6}},
        {"one column", {1, 9, 8, 10}},
        {"wider than a run", {0, -100, 2, 200}},
        {"more rows than a signed 16-bit counter holds", {-10, 1, 33000, 3}},
        {"no rows", {4, 4, 4, 9}},
        {"no columns", {4, 4, 8, 4}},
        {"bottom above top: no rows", {6, 2, 3, 9}},
        {"right left of left: no columns", {2, 9, 6, 5}},
        {"as a real document stores an empty layer", {0, 0, -1, 0}},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        // kMask is absolute and stays where it is while the layer moves, so the overlap changes
        // with each place. It covers rows 1 to 4 and columns 5 to 13: the one-column layer at
        // column 9 meets it in four rows, and the single pixel at row 5 lies just below it.
        ExpectLayer(LayerSource(RgbMode, 8, place.bounds, {-1, 0, 1, 2, -2}, kMask), false, std::nullopt,
                    {kPixelKindRGBA, 4});
        // The same places with a single colour channel and no mask. Protection is set because no
        // target is given, and without it the grey layer would be offered without its alpha.
        ExpectLayer(LayerSource(GreyMode, 8, place.bounds, {-1, 0}, std::nullopt), true, std::nullopt,
                    {kPixelKindIndexedAlpha, 2});
    }
}

// A reader that imports again and again starts each import afresh: no conversion, mask setting or
// selection of an earlier import carries over.
TEST_F(LayerImport, OneReaderImportsLayersAndTheCompositeInTurn) {
    // A copy, as kMask is shared and constant. Inverting it gives the imports a mask setting that
    // would show in the pixels if it were applied twice or carried into another import.
    SourceMask inverted = kMask;
    inverted.inverted = true;
    const Source layer = LayerSource(GreyMode, 8, kBounds, {-1, 0, -2}, inverted);
    // The document object is kept beside its bytes because the expected composite is taken from
    // its planes below.
    const docwriter::Document doc = LayerDocument(layer, true, {docwriter::Packed});
    const docwriter::Bytes bytes = doc.bytes();
    // Describes the document's own composite as a source for the reference. The mode, the depth
    // and the 12 rows by 16 columns must match what LayerDocument stores for this layer, or the
    // comparison fails without any fault in the reader.
    Source composite;
    composite.mode = GreyMode;
    composite.depth = 8;
    composite.bounds = {0, 0, 12, 16};
    for (const docwriter::Plane& plane : doc.composite.planes) {
        // The id is the number of channels gathered so far, read before the push, so the planes
        // become channels 0, 1 and so on in stored order.
        SourceChannel channel{static_cast<std::int16_t>(composite.channels.size()), {}, {}};
        for (std::size_t i = 0; i < plane.size(); ++i) channel.samples.push_back(plane[i]);
        composite.channels.push_back(channel);
    }

    IZelReader* reader = Create<IZelReader>(zel_id::kReader);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(SetDocument(reader, bytes), 0);
    ASSERT_EQ(Select(reader, kLayer), 0);
    // Three imports under one selection, each delivering another kind than the one before: 4
    // channels, then 2, then 3. A conversion left over from the previous import would give the
    // wrong description. The second asks for nothing and gets the alpha because the layer was
    // stored with protection.
    ExpectImport(reader, kPixelKindRGBA, layer, {kPixelKindRGBA, 4});
    ExpectImport(reader, std::nullopt, layer, {kPixelKindIndexedAlpha, 2});
    ExpectImport(reader, kPixelKindRGB, layer, {kPixelKindRGB, 3});
    ASSERT_EQ(SetDocument(reader, bytes), 0);  // drops the selection
    // Asks for no kind straight after imports that did, so the composite must arrive as offered,
    // in one channel, and not in the RGB of the last layer import.
    ExpectImport(reader, std::nullopt, composite, {kPixelKindIndexed, 1});
    ExpectImport(reader, kPixelKindRGB, composite, {kPixelKindRGB, 3});
    // Selecting again after composite imports has to bring the layer back. The target without
    // alpha then drops the transparency that the second import delivered.
    ASSERT_EQ(Select(reader, kLayer), 0);
    ExpectImport(reader, kPixelKindIndexed, layer, {kPixelKindIndexed, 1});
    reader->Release();
}

// A new storage drops the selection: the next import is the new document's composite, even when
// that document has no layer of the index selected before.
TEST_F(LayerImport, NewStorageAfterASelectionDeliversTheNewComposite) {
    const Source layer = LayerSource(RgbMode, 8, kBounds, {-1, 0, 1, 2}, std::nullopt);
    // Differs from the layer in mode, channel count and size, being 7 columns by 5 rows where the
    // layer's right edge is at 12. State kept from the first document could not pass for the right
    // result.
    const Source composite = CompositeSource(CmykMode, 8, 7, 5, 5);
    IZelReader* reader = Create<IZelReader>(zel_id::kReader);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(SetDocument(reader, LayerDocument(layer, false, {docwriter::Packed}).bytes()), 0);
    // Must succeed, or there would be no selection for the next SetDocument to drop and the test
    // would prove nothing.
    ASSERT_EQ(Select(reader, kLayer), 0);
    // No Select follows, so the import below shows what the reader does by default with a new
    // document.
    ASSERT_EQ(SetDocument(reader, CompositeDocument(composite, docwriter::Packed).bytes()), 0);
    ExpectImport(reader, kPixelKindRGBA, composite, {kPixelKindRGBA, 4});
    reader->Release();
}

// An import lays a relative mask where the layer is, and leaves the layer's record as it was read.
TEST_F(LayerImport, RelativeMaskReadsTheSameInTheDictionaryAfterAnImport) {
    // Lies at {1, 2, 4, 6} once shifted by the layer's top 2 and left 3. Were that written back to
    // the record, the dictionary would change and a second import would shift it again, to {3, 5,
    // 6, 9}.
    const SourceMask relative = {{-1, -1, 2, 3}, 200, true};
    const Source layer = LayerSource(RgbMode, 8, kBounds, {-1, 0, 1, 2, -2}, relative);
    const docwriter::Bytes bytes = LayerDocument(layer, false, {docwriter::Packed}).bytes();
    IZelReader* reader = Create<IZelReader>(zel_id::kReader);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(SetDocument(reader, bytes), 0);
    // Returns the layer's properties as values of their own. It uses EXPECT, because a fatal
    // assertion returns void and cannot stand in a lambda that returns a vector; a failed call
    // yields an empty vector, which the callers' checks then catch.
    auto dictionary = [&] {
        IZelPropertyBag* bag = nullptr;
        EXPECT_EQ(reader->GetLayerProperties(kLayer, nullptr, &bag), 0);
        if (bag == nullptr) return std::vector<hostapp::BagValue>{};
        // The cast holds only because the bag handed out is the host's own PropertyBag. The values
        // are taken into a local vector before Release, after which the bag may no longer be
        // touched.
        std::vector<hostapp::BagValue> values = static_cast<hostapp::PropertyBag*>(bag)->Values();
        bag->Release();
        return values;
    };
    // Read before any selection or import, so it shows the record as parsed. It must not be empty,
    // since two empty dictionaries would compare equal.
    const std::vector<hostapp::BagValue> before = dictionary();
    ASSERT_FALSE(before.empty());

    ASSERT_EQ(Select(reader, kLayer), 0);
    // The second round starts from whatever the first left behind, so a shift kept in the record
    // shows in its pixels as well as in the dictionary read afterwards.
    for (int import = 0; import < 2; ++import) {
        SCOPED_TRACE(testing::Message() << "import " << import);
        ExpectImport(reader, std::nullopt, layer, {kPixelKindRGBA, 4});
    }
    const std::vector<hostapp::BagValue> after = dictionary();
    // Fatal on purpose: the loop indexes both vectors by the length of `before` and would run past
    // the end of a shorter `after`.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].key, before[i].key);
        // Compares the raw bytes of each value, in the order the bag lists them, and prints the
        // key so that a failure names the property that changed.
        EXPECT_EQ(after[i].bytes, before[i].bytes) << before[i].key;
    }
    reader->Release();
}

}  // namespace
}  // namespace e2e
