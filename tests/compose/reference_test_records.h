// Small layer records and one-row documents for the reference compositor's own tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/compose/reference_input.h"
#include "tests/compose/reference_model.h"

namespace composeref::fixture {

using docwriter::Rect;
using Levels = std::vector<std::uint16_t>;

// The third number is the bottom and the fourth the right edge: {0, 0, 1, 4} is one row of four
// columns.
inline const Rect kOne{0, 0, 1, 1};

// The sample count is not compared with any rectangle here; Compose does that, which lets a test
// build a channel that does not fit.
inline LayerChannel ChannelOf(std::int16_t id, Levels samples) { return {id, docwriter::Plane(std::move(samples))}; }

// A layer whose every pixel has these colour levels and, when given, this transparency.
inline LayerRecord Flat(Rect bounds, const Levels& colour, std::optional<std::uint16_t> transparency = std::nullopt) {
    LayerRecord layer;
    layer.bounds = bounds;
    const std::size_t pixels = bounds.Width() * bounds.Height();
    for (std::size_t c = 0; c < colour.size(); ++c) {
        // The position in the list is the channel id, so a CMYK layer lists its four levels as ids
        // 0 to 3.
        layer.channels.push_back(ChannelOf(static_cast<std::int16_t>(c), Levels(pixels, colour[c])));
    }
    if (transparency) layer.channels.push_back(ChannelOf(docwriter::Transparency, Levels(pixels, *transparency)));
    return layer;
}

// A greyscale layer with one level per pixel.
inline LayerRecord GreyRow(Rect bounds, Levels grey, std::optional<Levels> transparency = std::nullopt) {
    LayerRecord layer;
    layer.bounds = bounds;
    layer.channels.push_back(ChannelOf(0, std::move(grey)));
    if (transparency) layer.channels.push_back(ChannelOf(docwriter::Transparency, std::move(*transparency)));
    return layer;
}

// Records run bottom to top, so this marker goes before the group's members and GroupClose after
// them.
inline LayerRecord GroupEnd() {
    LayerRecord marker;
    marker.sectionKind = kGroupEnd;
    return marker;
}

// The key and opacity are those of the whole group; "pass" makes it pass-through. Its fill stays
// 255.
inline LayerRecord GroupClose(std::string key, std::uint8_t opacity = 255) {
    LayerRecord group;
    group.sectionKind = kClosedGroup;
    group.blendKey = std::move(key);
    group.opacity = opacity;
    return group;
}

// Works on a copy, so the caller's record keeps its values. Opacity and fill are overwritten even
// when left out: a second With without them sets both back to 255.
inline LayerRecord With(LayerRecord layer, std::string key, std::uint8_t opacity = 255, std::uint8_t fill = 255) {
    layer.blendKey = std::move(key);
    layer.opacity = opacity;
    layer.fill = fill;
    return layer;
}

inline LayerRecord Clipped(LayerRecord layer) {
    layer.clipping = 1;
    return layer;
}

inline Document Doc(ColourModel model, std::uint16_t depth, std::uint32_t width, std::vector<LayerRecord> layers) {
    // Always one row high. The depth is passed on unchecked, so a test can hand Compose a wrong
    // one.
    return {model, depth, width, 1, std::move(layers)};
}

inline Document Grey(std::uint32_t width, std::vector<LayerRecord> layers) {
    return Doc(ColourModel::Grey, 8, width, std::move(layers));
}

// Every plane's level at column x of the first row: the colours, then the alpha.
inline Levels At(const Image& image, std::size_t x) {
    Levels levels;
    // In a grey document element 0 is the colour and element 1 the alpha. A column past the image
    // makes at() throw std::out_of_range.
    for (const auto& plane : image.planes) levels.push_back(plane.at(x));
    return levels;
}

// Composes the whole document on every call; to read several columns, call Compose once and use At
// on its image.
inline Levels Composed(const Document& document, std::size_t x = 0) { return At(Compose(document), x); }

}  // namespace composeref::fixture
