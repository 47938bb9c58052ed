// Where each channel of a layer goes in the delivered pixel, and the mask bytes it sets as it begins.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "pixels/delivered_layout.h"
#include "pixels/placement.h"

namespace imbrel {

inline bool IsEnabledMask(const LayerRecord& layer, std::int32_t id) noexcept {
    return id == kUserMaskChannelId && layer.maskEnabled != 0;
}

// The target of layer channel `id`, taken in the layer's channel order: a transparency or enabled
// user mask replaces the alpha if it comes first and scales it otherwise, as the document's mask
// bytes then record.
SampleTarget LayerChannelTarget(DocumentState& document, const DeliveredLayout& layout, const LayerRecord& layer,
                                std::int32_t id) noexcept;

}  // namespace imbrel
