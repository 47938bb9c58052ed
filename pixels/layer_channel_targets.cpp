// The placement of a layer's channels, one after the other in the layer's order.
#include "pixels/layer_channel_targets.h"

namespace imbrel {

SampleTarget LayerChannelTarget(DocumentState& document, const DeliveredLayout& layout, const LayerRecord& layer,
                                std::int32_t id) noexcept {
    if (id >= 0) {
        document.maskPolarity = 0;
        return ColorChannelTarget(layout, id);
    }
    if (id != kTransparencyChannelId && !IsEnabledMask(layer, id)) {
        if (id != kUserMaskChannelId) document.maskPolarity = 0;
        return {Placement::Skip, false, 0};
    }
    document.maskPolarity = id == kUserMaskChannelId ? layer.maskInverted : 0;
    document.maskMultiply = document.maskSeen;
    document.maskSeen = 1;
    return AlphaChannelTarget(layout, document.maskMultiply != 0, document.maskPolarity != 0);
}

}  // namespace imbrel
