// The reference input written as a document, and the reference's composite as the import delivers it.
#include "tests/compose/composed_documents.h"

#include <cstddef>
#include <vector>

#include "tests/compose/reference_model.h"

namespace composetest {
namespace {

// Turns a document described in the reference compositor's terms into the two halves of a
// comparison. Written stores it through the document writer, layer by layer, with a stored
// composite that a composing import must not use; DeliveredComposite runs the reference compositor
// on it and shapes the result like the channels of a stored composite. Both take the colour mode
// from ModeOf, so the two sides agree on it. GroupEnd and Group make the records that bracket a
// group's layers.
std::uint16_t ModeOf(composeref::ColourModel model) {
    switch (model) {
        case composeref::ColourModel::Grey: return docwriter::GreyMode;
        case composeref::ColourModel::Cmyk: return docwriter::CmykMode;
        default: return docwriter::RgbMode;
    }
}

std::uint16_t Top(std::uint16_t depth) { return depth == 8 ? 255 : 65535; }

// At 32 bits the level is only tested for zero: 65535, which Top gives for any depth but 8,
// becomes 1.0.
docwriter::Plane Filled(std::size_t samples, std::uint16_t depth, std::uint16_t level) {
    if (depth == 32) return docwriter::Plane(std::vector<float>(samples, level == 0 ? 0.0f : 1.0f));
    return docwriter::Plane(std::vector<std::uint16_t>(samples, level));
}

void WriteMask(docwriter::Mask& mask, const composeref::LayerRecord& layer) {
    if (layer.mask) mask.defaultColor(layer.mask->defaultColor).flags(layer.mask->flags);
    if (layer.secondMask) {
        mask.secondFlags(layer.secondMask->flags).secondDefaultColor(layer.secondMask->defaultColor);
        mask.secondRect(layer.secondMask->rect);
    }
    if (layer.userDensity) mask.userDensity(*layer.userDensity);
    if (layer.vectorDensity) mask.vectorDensity(*layer.vectorDensity);
}

void WriteLayer(docwriter::Document& written, const composeref::LayerRecord& layer, std::uint16_t compression) {
    docwriter::Layer& record = written.addLayer(layer.bounds);
    // Stays null until a mask channel is written, so that the mask's own settings go in once,
    // after the loop.
    docwriter::Mask* mask = nullptr;
    for (const composeref::LayerChannel& channel : layer.channels) {
        if (channel.id == docwriter::UserMask) {
            mask = &record.userMask(layer.mask ? layer.mask->rect : docwriter::Rect{}, channel.samples, compression);
        } else if (channel.id == composeref::kSecondMask) {
            const docwriter::Rect rect = layer.secondMask ? layer.secondMask->rect : docwriter::Rect{};
            mask = &record.secondMask(rect, channel.samples, compression);
        } else {
            record.channel(channel.id, channel.samples, compression);
        }
    }
    // Mask data can exist without a mask channel, for example an empty rectangle whose default
    // colour alone decides, or a density. Without this record those values would never reach the
    // file.
    if (mask == nullptr && (layer.mask || layer.secondMask || layer.userDensity || layer.vectorDensity)) {
        mask = &record.maskData(layer.mask ? layer.mask->rect : docwriter::Rect{});
    }
    if (mask != nullptr) WriteMask(*mask, layer);
    record.blendMode(layer.blendKey).opacity(layer.opacity).clipping(layer.clipping).hidden(!layer.visible);
    if (!layer.blendingRanges.empty()) record.blendingRanges(layer.blendingRanges);
    if (layer.sectionKind != composeref::kOrdinaryLayer || layer.dividerBlendKey) {
        record.sectionDivider(layer.sectionKind, layer.dividerBlendKey);
    }
    // Fill 255, clipsAsGroup 1 and knockout 0 are written as no block at all, so such layers rely
    // on the import's own defaults.
    if (layer.fill != 255) record.fill(layer.fill);
    if (layer.clipsAsGroup != 1) record.clipsAsGroup(layer.clipsAsGroup != 0);
    if (layer.knockout != 0) record.knockout();
    for (const composeref::StoredBlock& block : layer.adjustmentBlocks) record.block(block.key, block.data);
}

}  // namespace

docwriter::Document Written(const composeref::Document& document, std::uint16_t compression, bool storesComposite) {
    const int colours = composeref::Colours(document.model);
    docwriter::Document written(ModeOf(document.model), document.depth, document.width, document.height,
                                static_cast<std::uint16_t>(colours + 1));
    written.versionInfo(storesComposite);
    for (const composeref::LayerRecord& layer : document.layers) WriteLayer(written, layer, compression);
    if (!document.layers.empty()) written.negateLayerCount();
    const std::size_t pixels = std::size_t{document.width} * document.height;
    // The planes go in channel order, colours first and transparency last, and their number must
    // match the channel count given above.
    for (int c = 0; c < colours; ++c) written.composite.planes.push_back(Filled(pixels, document.depth, Top(document.depth)));
    written.composite.planes.push_back(Filled(pixels, document.depth, 0));
    return written;
}

e2e::Source DeliveredComposite(const composeref::Document& document, bool withAlpha) {
    // The composite is kept beside the delivered image because its last plane, the transparency,
    // is needed again when the delivered one leaves it out.
    const composeref::Image composite = composeref::Compose(document);
    composeref::Image delivered = composeref::Delivered(document, composite, withAlpha);
    // Delivered without it, the transparency is still the document's channel after the colours.
    if (!withAlpha) delivered.planes.push_back(composite.planes.back());
    e2e::Source source;
    source.mode = ModeOf(document.model);
    source.depth = document.depth;
    source.bounds = docwriter::Rect{0, 0, static_cast<std::int32_t>(document.height),
                                    static_cast<std::int32_t>(document.width)};
    for (std::size_t p = 0; p < delivered.planes.size(); ++p) {
        e2e::SourceChannel channel;
        // Ids are just positions, so for RGB the transparency gets id 3.
        channel.id = static_cast<std::int16_t>(p);
        if (document.depth == 32) {
            // The reference's planes hold 16-bit levels for 32-bit documents too, so 65535 becomes
            // 1.0 here.
            for (const std::uint16_t level : delivered.planes[p]) channel.levels.push_back(static_cast<float>(level / 65535.0));
        } else {
            channel.samples = delivered.planes[p];
        }
        source.channels.push_back(std::move(channel));
    }
    return source;
}

composeref::LayerRecord GroupEnd() {
    composeref::LayerRecord marker;
    marker.sectionKind = composeref::kGroupEnd;
    return marker;
}

composeref::LayerRecord Group(std::string key, std::uint8_t opacity, std::uint8_t fill) {
    composeref::LayerRecord group;
    group.sectionKind = composeref::kOpenGroup;
    // The mode is stored twice, in the record and in its section divider, and the two copies
    // agree.
    group.blendKey = key;
    group.dividerBlendKey = key;
    group.opacity = opacity;
    group.fill = fill;
    return group;
}

}  // namespace composetest
