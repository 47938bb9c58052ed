// The value of a layer's or group's mask at a document position.
#include "tests/compose/reference_layer.h"

namespace composeref {
namespace {

// The mask that applies: its rectangle, default colour and flags, its channel (none when the record
// has no samples for it) and the density it takes.
struct AppliedMask {
    docwriter::Rect rect;
    std::uint8_t defaultColor = 0;
    std::uint8_t flags = 0;
    const LayerChannel* channel = nullptr;
    std::optional<std::uint8_t> density;
};

// The second mask, when its part of the mask data and its channel are both there, replaces the
// first; the first then stands for a rendering of other data and takes the vector density.
std::optional<AppliedMask> MaskOf(const LayerRecord& layer) {
    const LayerChannel* second = FindChannel(layer, kSecondMask);
    if (layer.secondMask && second != nullptr) {
        const SecondMaskData& data = *layer.secondMask;
        return AppliedMask{data.rect, data.defaultColor, data.flags, second, layer.userDensity};
    }
    if (!layer.mask) return std::nullopt;
    const MaskData& data = *layer.mask;
    const bool fromOtherData = (data.flags & kMaskFromOtherData) != 0 || second != nullptr;
    return AppliedMask{data.rect, data.defaultColor, data.flags, FindChannel(layer, docwriter::UserMask),
                       fromOtherData ? layer.vectorDensity : layer.userDensity};
}

bool Inside(const docwriter::Rect& rect, std::int32_t x, std::int32_t y) {
    return y >= rect.top && y < rect.bottom && x >= rect.left && x < rect.right;
}

}  // namespace

// The rectangle is in document positions whatever the relative flag says. A rectangle with no area
// (either extent 0 or less) holds no samples: with default colour 0 it hides everything, with any
// other default there is no mask.
double MaskValue(const Grid& grid, const LayerRecord& layer, std::int32_t x, std::int32_t y) {
    const std::optional<AppliedMask> mask = MaskOf(layer);
    if (!mask || (mask->flags & kMaskDisabled) != 0) return 1;
    double m = 0;
    if (mask->rect.Width() == 0 || mask->rect.Height() == 0) {
        if (mask->defaultColor != 0) return 1;
    } else if (mask->channel == nullptr) {
        return 1;
    } else if (Inside(mask->rect, x, y)) {
        const std::size_t index = static_cast<std::size_t>(y - mask->rect.top) * mask->rect.Width() +
                                  static_cast<std::size_t>(x - mask->rect.left);
        m = StoredValue(grid, *mask->channel, index);
    } else {
        m = mask->defaultColor / 255.0;
    }
    if ((mask->flags & kMaskInverted) != 0) m = 1 - m;
    if (mask->density) m = 1 - (1 - m) * (*mask->density / 255.0);
    return m;
}

}  // namespace composeref
