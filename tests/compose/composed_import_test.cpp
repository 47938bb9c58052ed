// The composite the plug-in makes from the layers, imported through the module, against the reference compositor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/compose/composed_documents.h"
#include "tests/compose/reference_input.h"
#include "tests/e2e/import_fixture.h"

namespace composetest {
namespace {

using composeref::ColourModel;
using composeref::LayerRecord;
using docwriter::Rect;
using Levels = std::vector<std::uint16_t>;

// Samples that run through the whole range in steps coprime to it, so neighbours differ.
Levels Ramp(std::size_t count, std::uint32_t top, std::uint32_t seed) {
    Levels levels(count);
    for (std::size_t i = 0; i < count; ++i) levels[i] = static_cast<std::uint16_t>((seed * 97 + i * 37 + (i * i) % 11) % (top + 1));
    return levels;
}

LayerRecord Pixels(ColourModel model, std::uint16_t depth, Rect bounds, std::uint32_t seed, bool transparency) {
    LayerRecord layer;
    layer.bounds = bounds;
    const std::size_t count = bounds.Width() * bounds.Height();
    const std::uint32_t top = depth == 8 ? 255 : 65535;
    for (int c = 0; c < composeref::Colours(model); ++c) {
        layer.channels.push_back({static_cast<std::int16_t>(c), docwriter::Plane(Ramp(count, top, seed + c))});
    }
    if (transparency) layer.channels.push_back({docwriter::Transparency, docwriter::Plane(Ramp(count, top, seed + 9))});
    return layer;
}

struct DeliveryCase {
    ColourModel model;
    std::uint16_t depth;
    std::int32_t target;
    e2e::Delivered delivered;
    bool withAlpha;
};

class ComposedImportTest : public e2e::ImportTest {
protected:
    void ExpectComposed(const composeref::Document& document, const DeliveryCase& delivery,
                        std::uint16_t compression = docwriter::Raw) {
        const docwriter::Bytes bytes = Written(document, compression).bytes();
        ExpectDelivered(bytes, std::nullopt, DeliveredComposite(document, delivery.withAlpha), delivery.target,
                        delivery.delivered);
    }
};

TEST_F(ComposedImportTest, TwoLayersInEveryModelAndDepth) {
    const DeliveryCase cases[] = {
        {ColourModel::Rgb, 8, 1, {1, 4}, true},
        {ColourModel::Rgb, 8, 0, {0, 3}, false},
        {ColourModel::Grey, 8, 3, {3, 2}, true},
        {ColourModel::Grey, 8, 2, {2, 1}, false},
        {ColourModel::Cmyk, 8, 4, {4, 5}, true},
        {ColourModel::Rgb, 16, 6, {6, 4}, true},
    };
    for (const DeliveryCase& delivery : cases) {
        SCOPED_TRACE(testing::Message() << "model " << int(delivery.model) << " depth " << delivery.depth
                                        << " target " << delivery.target);
        composeref::Document document{delivery.model, delivery.depth, 7, 5, {}};
        document.layers.push_back(Pixels(delivery.model, delivery.depth, Rect{0, 0, 5, 7}, 1, true));
        document.layers.push_back(Pixels(delivery.model, delivery.depth, Rect{1, 2, 4, 9}, 2, true));
        document.layers.back().opacity = 200;
        ExpectComposed(document, delivery);
    }
}

}  // namespace
}  // namespace composetest
