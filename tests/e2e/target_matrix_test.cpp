// Every kind of source offered to sinks that ask for every pixel kind, known or not. A kind the
// decoders can make from the offered one is delivered; any other leaves the offered layout.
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
using docwriter::Rect;
using docwriter::RgbMode;

// Every PixelKind, the never-produced 5, and values that name no kind.
constexpr std::int32_t kTargets[] = {kPixelKindRGB,  kPixelKindRGBA,  kPixelKindIndexed, kPixelKindIndexedAlpha,
                                     kPixelKindCMYK, 5,               kPixelKindRGB16,   kPixelKindBitmap,
                                     -1,             99};

// Lets each target in Converted name the offered kinds it accepts; an empty list gives false.
bool OneOf(std::int32_t kind, std::initializer_list<std::int32_t> kinds) {
    for (const std::int32_t k : kinds) {
        if (k == kind) return true;
    }
    return false;
}

// The conversions a sink may ask for, by the kind it is offered.
Delivered Converted(const Delivered& offered, std::int32_t target) {
    // The choice rests on the kind alone. A conversion replaces the offered sample count with the
    // target's own, so indexed with alpha at 3 samples becomes indexed at 1.
    const std::int32_t from = offered.kind;
    switch (target) {
        case kPixelKindRGB:
            // RGB itself is not listed, so an RGB offer falls through and keeps its count: RGB of
            // 2 or 3 channels stays at 2 or 3 samples.
            if (OneOf(from, {kPixelKindRGBA, kPixelKindIndexed, kPixelKindIndexedAlpha, kPixelKindCMYK,
                             kPixelKindRGB16, kPixelKindBitmap})) {
                return {kPixelKindRGB, 3};
            }
            break;
        case kPixelKindRGBA:
            // An alpha channel is not required: CMYK of 4 channels and 16-bit RGB of 3 also become
            // RGBA with 4 samples. Plain RGB, plain indexed and bitmap offers stay as they are.
            if (OneOf(from, {kPixelKindIndexedAlpha, kPixelKindCMYK, kPixelKindRGB16})) return {kPixelKindRGBA, 4};
            break;
        case kPixelKindIndexed:
            if (OneOf(from, {kPixelKindIndexedAlpha, kPixelKindBitmap})) return {kPixelKindIndexed, 1};
            break;
        // Indexed with alpha, CMYK, 16-bit RGB and bitmap are never converted to, so asking for
        // them has the same outcome as asking for 5, -1 or 99.
        default:
            break;
    }
    return offered;
}

// The source serves twice: the document is written from it, and the delivered pixels are checked
// against it.
struct MatrixCase {
    const char* name;
    Source source;
    Delivered offered;  // the kind and samples of the negotiated description
};

std::vector<MatrixCase> Composites() {
    // Thirteen columns do not fill whole bytes at low depths: a row takes 2 bytes at depth 1, with
    // 3 bits left over, and 7 bytes at depth 4, with 4 bits left over.
    auto composite = [](std::uint16_t mode, std::uint16_t depth, std::int16_t channels) {
        return CompositeSource(mode, depth, 13, 5, channels);
    };
    // In each case the offered sample count equals the channel count, whether colours are lacking
    // or further channels follow. A fourth channel turns 8-bit RGB into RGBA, while 16-bit RGB and
    // CMYK keep their kind whatever the count. A second channel makes grey, duotone and indexed
    // sources indexed with alpha.
    return {
        {"bitmap", composite(BitmapMode, 1, 1), {kPixelKindBitmap, 1}},
        {"grey 1", composite(GreyMode, 1, 1), {kPixelKindIndexed, 1}},
        {"grey 4", composite(GreyMode, 4, 1), {kPixelKindIndexed, 1}},
        {"grey 8", composite(GreyMode, 8, 1), {kPixelKindIndexed, 1}},
        {"grey 16", composite(GreyMode, 16, 1), {kPixelKindIndexed, 1}},
        {"grey 8, 2 channels", composite(GreyMode, 8, 2), {kPixelKindIndexedAlpha, 2}},
        {"grey 16, 3 channels", composite(GreyMode, 16, 3), {kPixelKindIndexedAlpha, 3}},
        {"duotone 8", composite(DuotoneMode, 8, 1), {kPixelKindIndexed, 1}},
        {"duotone 16, 2 channels", composite(DuotoneMode, 16, 2), {kPixelKindIndexedAlpha, 2}},
        {"indexed", composite(IndexedMode, 8, 1), {kPixelKindIndexed, 1}},
        {"indexed, 3 channels", composite(IndexedMode, 8, 3), {kPixelKindIndexedAlpha, 3}},
        {"RGB 8, 2 channels", composite(RgbMode, 8, 2), {kPixelKindRGB, 2}},
        {"RGB 8", composite(RgbMode, 8, 3), {kPixelKindRGB, 3}},
        {"RGB 8, 4 channels", composite(RgbMode, 8, 4), {kPixelKindRGBA, 4}},
        {"RGB 8, 5 channels", composite(RgbMode, 8, 5), {kPixelKindRGBA, 5}},
        {"RGB 16", composite(RgbMode, 16, 3), {kPixelKindRGB16, 3}},
        {"RGB 16, 4 channels", composite(RgbMode, 16, 4), {kPixelKindRGB16, 4}},
        {"RGB 16, 5 channels", composite(RgbMode, 16, 5), {kPixelKindRGB16, 5}},
        {"CMYK 8, 3 channels", composite(CmykMode, 8, 3), {kPixelKindCMYK, 3}},
        {"CMYK 8", composite(CmykMode, 8, 4), {kPixelKindCMYK, 4}},
        {"CMYK 8, 5 channels", composite(CmykMode, 8, 5), {kPixelKindCMYK, 5}},
        {"CMYK 8, 6 channels", composite(CmykMode, 8, 6), {kPixelKindCMYK, 6}},
        {"CMYK 16", composite(CmykMode, 16, 4), {kPixelKindCMYK, 4}},
        {"CMYK 16, 6 channels", composite(CmykMode, 16, 6), {kPixelKindCMYK, 6}},
    };
}

// Five rows by nine columns, wholly inside the 16 by 12 document that LayerDocument makes.
constexpr Rect kBounds = {2, 3, 7, 12};
// Covers the layer's rows 2 to 4 and columns 5 to 11 and sticks out above and to the right. The
// layer's other pixels have only the default colour 200.
const SourceMask kMask = {{1, 5, 5, 14}, 200};
// Leaves out the layer's row 2 and columns 10 and 11, where the default 60 applies, and sticks out
// below and to the left. The three flags are relative, disabled and inverted.
const SourceMask kInvertedMask = {{3, 1, 9, 10}, 60, false, false, true};

// Layers stored after another layer's data; all are marked transparency-protected, so that grey and
// indexed layers with alpha are offered as indexed pixels with alpha.
std::vector<MatrixCase> Layers() {
    // Every layer gets mask settings, but only ids with -2 get a mask channel. That channel has
    // the mask's size: 36 samples for kMask against the layer's 45.
    auto layer = [](std::uint16_t mode, std::uint16_t depth, std::vector<std::int16_t> ids, SourceMask mask = kMask) {
        return LayerSource(mode, depth, kBounds, ids, mask);
    };
    // The offered samples are the listed channels without the mask, so RGB with transparency but
    // no blue has 3 and stays plain RGB. The exception is a grey or duotone layer with only a
    // mask, which is offered as 2 samples because the mask stands in as its alpha.
    return {
        {"bitmap", layer(BitmapMode, 1, {0}), {kPixelKindBitmap, 1}},
        {"grey 8", layer(GreyMode, 8, {0}), {kPixelKindIndexed, 1}},
        {"grey 8 with transparency", layer(GreyMode, 8, {-1, 0}), {kPixelKindIndexedAlpha, 2}},
        {"grey 8 with only a mask", layer(GreyMode, 8, {0, -2}), {kPixelKindIndexedAlpha, 2}},
        {"grey 16 with transparency and an inverted mask", layer(GreyMode, 16, {-1, 0, -2}, kInvertedMask),
         {kPixelKindIndexedAlpha, 2}},
        {"duotone 16 with only a mask", layer(DuotoneMode, 16, {-2, 0}), {kPixelKindIndexedAlpha, 2}},
        {"indexed with transparency and mask", layer(IndexedMode, 8, {-1, 0, -2}), {kPixelKindIndexedAlpha, 2}},
        {"RGB 8", layer(RgbMode, 8, {0, 1, 2}), {kPixelKindRGB, 3}},
        {"RGB 8 with only a mask", layer(RgbMode, 8, {0, 1, 2, -2}), {kPixelKindRGB, 3}},
        {"RGB 8 with the mask before the transparency", layer(RgbMode, 8, {-2, -1, 0, 1, 2}, kInvertedMask),
         {kPixelKindRGBA, 4}},
        {"RGB 16", layer(RgbMode, 16, {0, 1, 2}), {kPixelKindRGB16, 3}},
        {"RGB 16 with transparency and mask", layer(RgbMode, 16, {-1, 0, 1, 2, -2}), {kPixelKindRGB16, 4}},
        {"RGB 8 with transparency, without blue", layer(RgbMode, 8, {-1, 0, 1}), {kPixelKindRGB, 3}},
        {"CMYK 8 without black", layer(CmykMode, 8, {0, 1, 2}), {kPixelKindCMYK, 3}},
        {"CMYK 8 with transparency, without cyan", layer(CmykMode, 8, {-1, 3, 2, 1}), {kPixelKindCMYK, 4}},
        {"CMYK 8 with only a mask", layer(CmykMode, 8, {0, 1, 2, 3, -2}), {kPixelKindCMYK, 4}},
        {"CMYK 8 with transparency and an inverted mask", layer(CmykMode, 8, {-1, 0, 1, 2, 3, -2}, kInvertedMask),
         {kPixelKindCMYK, 5}},
        {"CMYK 16 with transparency", layer(CmykMode, 16, {-1, 0, 1, 2, 3}), {kPixelKindCMYK, 5}},
    };
}

class TargetMatrix : public ImportTest {};

TEST_F(TargetMatrix, CompositeOfEachKindToEveryTarget) {
    for (const MatrixCase& c : Composites()) {
        for (const std::uint16_t compression : {docwriter::Raw, docwriter::Packed}) {
            // Written once per compression, as the target changes the import and not the document.
            const docwriter::Bytes bytes = CompositeDocument(c.source, compression).bytes();
            for (const std::int32_t target : kTargets) {
                SCOPED_TRACE(testing::Message() << c.name << ", compression " << compression << ", target " << target);
                // No layer index means the composite is imported.
                ExpectDelivered(bytes, std::nullopt, c.source, target, Converted(c.offered, target));
            }
        }
    }
}

TEST_F(TargetMatrix, LayerOfEachKindToEveryTarget) {
    for (const MatrixCase& c : Layers()) {
        // The two compressions alternate over the channels, so an RGB layer with transparency and
        // mask has its first, third and fifth channels packed and the others raw.
        const docwriter::Bytes bytes = LayerDocument(c.source, true, {docwriter::Packed, docwriter::Raw}).bytes();
        for (const std::int32_t target : kTargets) {
            SCOPED_TRACE(testing::Message() << c.name << ", target " << target);
            // Layer 1 is the case's own; layer 0 is the small one LayerDocument puts before it.
            ExpectDelivered(bytes, 1, c.source, target, Converted(c.offered, target));
        }
    }
}

}  // namespace
}  // namespace e2e
