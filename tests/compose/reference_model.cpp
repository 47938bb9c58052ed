// The reference compositor's entry points: the records checked, then every pixel composed on its own.
#include "tests/compose/reference_model.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "tests/compose/reference_layer.h"
#include "tests/compose/reference_tree.h"
#include "tests/compose/reference_walk.h"

namespace composeref {
namespace {

void Require(bool holds, const std::string& what) {
    if (!holds) throw std::invalid_argument("composeref: " + what);
}

// The rectangle a channel's samples cover; none for channels the compositor never reads by position.
std::optional<docwriter::Rect> CoveredRect(const LayerRecord& layer, std::int16_t id) {
    // Takes in the transparency (-1) and every id from 0 up, so even a channel past the document's
    // colours must fill the bounds. A mask channel without its part of the mask data falls through
    // to none and goes unchecked.
    if (id >= docwriter::Transparency) return layer.bounds;
    if (id == docwriter::UserMask && layer.mask) return layer.mask->rect;
    if (id == kSecondMask && layer.secondMask) return layer.secondMask->rect;
    return std::nullopt;
}

void CheckChannel(const Grid& grid, const LayerRecord& layer, const LayerChannel& channel) {
    const std::optional<docwriter::Rect> rect = CoveredRect(layer, channel.id);
    if (!rect) return;
    const std::string name = "channel " + std::to_string(channel.id);
    // StoredValue indexes the samples by position without a check of its own, so the count has to
    // be right here: a 2 by 2 mask with one sample is refused.
    Require(channel.samples.size() == rect->Width() * rect->Height(), name + " does not fill its rectangle");
    // StoredValue picks floats or integer levels by the grid alone, so the plane's kind must agree
    // with it. The loop below also reads integer levels on the strength of this.
    Require(channel.samples.holdsLevels() == grid.lightLevels, name + " holds samples of another depth");
    // Light levels have no top to exceed; StoredValue clamps them instead.
    if (grid.lightLevels) return;
    for (std::size_t i = 0; i < channel.samples.size(); ++i) {
        Require(channel.samples[i] <= grid.top, name + " holds a level above the depth's top");
    }
}

void CheckRecords(const Grid& grid, const Document& document) {
    for (const LayerRecord& layer : document.layers) {
        Require(layer.blendKey.size() == 4, "a blend key has four characters");
        Require(!layer.dividerBlendKey || layer.dividerBlendKey->size() == 4, "a blend key has four characters");
        for (const LayerChannel& channel : layer.channels) CheckChannel(grid, layer, channel);
    }
}

}  // namespace

Image Compose(const Document& document) {
    const Grid grid = GridOf(document);
    // Has to come before the pixel loop, which samples the layers on the strength of these checks.
    CheckRecords(grid, document);
    const std::vector<Node> tree = BuildTree(document.layers);
    const Adjustments adjustments = AdjustmentsOf(grid, document.layers);
    // Widened before the product, which could overflow in 32 bits.
    const std::size_t pixels = std::size_t{document.width} * document.height;
    // One plane per colour and a last one, at index grid.colours, for the alpha.
    Image image{document.width, document.height,
                std::vector<std::vector<std::uint16_t>>(grid.colours + 1, std::vector<std::uint16_t>(pixels))};
    for (std::uint32_t y = 0; y < document.height; ++y) {
        for (std::uint32_t x = 0; x < document.width; ++x) {
            // Each pixel starts from a fresh transparent canvas, so none depends on the one before
            // it.
            Pixel canvas;
            const PixelWalk walk(grid, adjustments, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            walk.DrawLevel(tree, canvas, Pixel{});
            const std::size_t at = std::size_t{y} * document.width + x;
            // A result that rounds to a level outside the grid, or is NaN, makes LevelOf throw
            // std::logic_error instead of being stored.
            for (int c = 0; c < grid.colours; ++c) image.planes[c][at] = LevelOf(grid, canvas.colour[c]);
            image.planes[grid.colours][at] = LevelOf(grid, canvas.alpha);
        }
    }
    return image;
}

Image Delivered(const Document& document, const Image& composite, bool withAlpha) {
    const Grid grid = GridOf(document);
    if (withAlpha) return composite;
    Image matted{composite.width, composite.height, {}};
    // The alpha's place comes from the document's colour count, so the composite must be of this
    // document's model; at() throws std::out_of_range when it has too few planes.
    const std::vector<std::uint16_t>& alpha = composite.planes.at(grid.colours);
    for (int c = 0; c < grid.colours; ++c) {
        const std::vector<std::uint16_t>& colour = composite.planes.at(c);
        std::vector<std::uint16_t> plane(colour.size());
        for (std::size_t i = 0; i < colour.size(); ++i) {
            const double a = alpha.at(i) / grid.top;
            // White is 1 in every channel, so its share is just 1 - a. At depth 8, level 100 under
            // alpha 51 has a = 0.2: 20 + 204 = 224.
            plane[i] = LevelOf(grid, colour[i] / grid.top * a + (1 - a));
        }
        matted.planes.push_back(std::move(plane));
    }
    return matted;
}

}  // namespace composeref
