// Large composites made from the layers on worker threads: what one thread makes, what the reference
// makes, damaged documents failing alike, and memory that follows the bands, not the layers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/processor_pinning.h"
#include "tests/compose/composed_documents.h"
#include "tests/compose/reference_input.h"
#include "tests/e2e/import_fixture.h"

namespace composetest {
namespace {

using composeref::ColourModel;
using composeref::LayerRecord;
using docwriter::Rect;
using Levels = std::vector<std::uint16_t>;

// Large enough for the worker threads, small enough for the reference to compose in a few seconds.
constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 240;

Levels Noise(std::size_t count, std::uint32_t top, std::uint32_t seed) {
    Levels levels(count);
    std::uint32_t state = seed * 2654435761u + 1u;
    for (std::uint16_t& level : levels) {
        state = state * 1664525u + 1013904223u;
        level = static_cast<std::uint16_t>((state >> 8) % (top + 1));
    }
    return levels;
}

LayerRecord Pixels(const composeref::Document& document, Rect bounds, std::uint32_t seed) {
    LayerRecord layer;
    layer.bounds = bounds;
    const std::size_t count = bounds.Width() * bounds.Height();
    const std::uint32_t top = document.depth == 8 ? 255 : 65535;
    for (int c = 0; c < composeref::Colours(document.model); ++c) {
        layer.channels.push_back({static_cast<std::int16_t>(c), docwriter::Plane(Noise(count, top, seed + c))});
    }
    layer.channels.push_back({docwriter::Transparency, docwriter::Plane(Noise(count, top, seed + 17))});
    return layer;
}

// Layers reaching past every edge, an isolated and a pass-through group, a clipping chain, a knockout
// and a mask that crosses band boundaries.
composeref::Document Busy(ColourModel model, std::uint16_t depth) {
    composeref::Document document{model, depth, kWidth, kHeight, {}};
    auto& layers = document.layers;
    layers.push_back(Pixels(document, Rect{0, 0, 240, 320}, 1));
    layers.push_back(GroupEnd());
    layers.push_back(Pixels(document, Rect{-30, 100, 150, 350}, 2));
    layers.back().blendKey = "mul ";
    layers.push_back(Pixels(document, Rect{50, -20, 260, 200}, 3));
    layers.back().knockout = 1;
    layers.back().opacity = 180;
    layers.push_back(Group("norm", 220));
    layers.push_back(GroupEnd());
    layers.push_back(Pixels(document, Rect{50, 25, 200, 300}, 4));
    layers.back().mask = composeref::MaskData{Rect{45, 15, 215, 250}, 60, 0};
    layers.back().channels.push_back(
        {docwriter::UserMask, docwriter::Plane(Noise(170 * 235, depth == 8 ? 255 : 65535, 41))});
    layers.push_back(Pixels(document, Rect{0, 0, 240, 320}, 5));
    layers.back().clipping = 1;
    layers.back().blendKey = "scrn";
    layers.push_back(Group("pass", 200));
    return document;
}

struct ThreadCase {
    const char* what;
    ColourModel model;
    std::uint16_t depth;
    std::uint16_t compression;
    std::int32_t target;
    e2e::Delivered delivered;
};

class ComposedThreads : public e2e::ImportTest {
protected:
    struct Measured {
        e2e::Imported imported;
        std::int64_t peakBlockBytes = 0;
    };
    Measured Measure(const docwriter::Bytes& bytes, std::optional<std::int32_t> target) {
        host.ResetPeak();
        Measured run;
        run.imported = Import(bytes, std::nullopt, target);
        run.peakBlockBytes = host.Counts().peakBlockBytes;
        return run;
    }
    // The import on worker threads, then on the calling thread alone: the same result and bytes.
    Measured ExpectLikeOneThread(const docwriter::Bytes& bytes, std::optional<std::int32_t> target) {
        Measured alone;
        {
            OnOneProcessor pinned;
            alone = Measure(bytes, target);
        }
        const Measured shared = Measure(bytes, target);
        EXPECT_EQ(shared.imported.result, alone.imported.result);
        EXPECT_TRUE(shared.imported.image.bytes == alone.imported.image.bytes);
        return shared;
    }
};

TEST_F(ComposedThreads, DeliverWhatOneThreadAndTheReferenceMake) {
    if (ProcessorsAvailable() < 2) GTEST_SKIP() << "one processor: no worker threads to compare";
    const ThreadCase cases[] = {
        {"RGB 8 raw", ColourModel::Rgb, 8, docwriter::Raw, 1, {1, 4}},
        {"RGB 8 packed", ColourModel::Rgb, 8, docwriter::Packed, 1, {1, 4}},
        {"CMYK 8 zip", ColourModel::Cmyk, 8, docwriter::Zip, 4, {4, 5}},
        {"greyscale 16 zip with prediction", ColourModel::Grey, 16, docwriter::ZipPredicted, 3, {3, 2}},
    };
    for (const ThreadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const composeref::Document document = Busy(c.model, c.depth);
        const docwriter::Bytes bytes = Written(document, c.compression).bytes();
        const Measured shared = ExpectLikeOneThread(bytes, c.target);
        ASSERT_EQ(shared.imported.result, 0);
        EXPECT_EQ(e2e::CompareWithReference(shared.imported.image, DeliveredComposite(document, true), c.delivered), "");
    }
}

TEST_F(ComposedThreads, DamagedLayersFailAsOnOneThread) {
    const composeref::Document document = Busy(ColourModel::Rgb, 8);
    for (const std::uint16_t compression : {docwriter::Packed, docwriter::Zip}) {
        SCOPED_TRACE(testing::Message() << "compression " << compression);
        const docwriter::Written written = Written(document, compression).write();
        // The clipped layer's green channel: cut halfway, and a byte of it flipped.
        const docwriter::ChannelLayout& green = written.layout.layers.at(7).channels.at(1);
        const docwriter::Bytes cut = docwriter::Truncate(written.bytes, green.start + (green.end - green.start) / 2);
        EXPECT_NE(ExpectLikeOneThread(cut, 1).imported.result, 0);
        docwriter::Bytes flipped = written.bytes;
        flipped.at(green.start + 40) ^= 0x5A;
        ExpectLikeOneThread(flipped, 1);
    }
}

// Three layers or three hundred, nested or not: beyond the image block the import holds about the same.
TEST_F(ComposedThreads, MemoryFollowsTheBandsNotTheLayers) {
    auto stacked = [](std::size_t count, bool nested) {
        composeref::Document document{ColourModel::Rgb, 8, kWidth, kHeight, {}};
        for (std::size_t i = 0; i < count; ++i) {
            if (nested) document.layers.push_back(GroupEnd());
            document.layers.push_back(Pixels(document, Rect{0, 0, 240, 320}, static_cast<std::uint32_t>(i)));
            document.layers.back().opacity = 100;
        }
        if (nested) {
            for (std::size_t i = 0; i < count; ++i) document.layers.push_back(Group(i % 2 ? "norm" : "pass", 250));
        }
        return Written(document).bytes();
    };
    const std::int64_t image = std::int64_t{kWidth} * kHeight * 4;
    const std::int64_t few = Measure(stacked(3, false), 1).peakBlockBytes - image;
    const Measured many = Measure(stacked(200, false), 1);
    ASSERT_EQ(many.imported.result, 0);
    const std::int64_t manyExtra = many.peakBlockBytes - image;
    // Beyond its rows' own state a layer adds nothing; no layer is ever held as a picture.
    EXPECT_LT(manyExtra, few + image / 8) << "few " << few << ", many " << manyExtra;
    constexpr std::int64_t kLevels = 120;
    const Measured nested = Measure(stacked(kLevels, true), 1);
    ASSERT_EQ(nested.imported.result, 0);
    // A level's canvases are a band of rows, never the whole picture.
    const std::int64_t canvasRow = std::int64_t{kWidth} * 4 * sizeof(double);
    EXPECT_LT(nested.peakBlockBytes - image, few + (kLevels + 1) * canvasRow * kHeight / 8) << "nested";
}

}  // namespace
}  // namespace composetest
