// The layer selection: reads the layer index from the host's dictionary and negotiates for that image.
#include <limits>

#include "pixels/format_negotiation.h"

namespace imbrel {
namespace {

constexpr const char* kLayerIndexKey = "kZelSelectorKey_layerIndex";

// right - left or bottom - top; false when it is negative or beyond the signed 32-bit range, which
// no image of the layer could have: the sink is never told of such an image.
bool Extent(std::int32_t low, std::int32_t high, std::int32_t* extent) noexcept {
    const std::int64_t difference = std::int64_t{high} - low;
    if (difference < 0 || difference > std::numeric_limits<std::int32_t>::max()) return false;
    *extent = static_cast<std::int32_t>(difference);
    return true;
}

}  // namespace

ZelResult SelectLayerFormat(DocumentState& document, IZelPropertyBag* selection, PixelLayout& layout) noexcept {
    std::int32_t index = -1;
    std::int16_t channels = document.channelCount;
    std::int32_t columns = document.columnCount;
    std::int32_t rows = document.rowCount;
    if (selection != nullptr) {
        // Without a readable index nothing is selected, not even the composite.
        if (selection->GetValue(kZelValueInt32, &index, sizeof index, kLayerIndexKey) != 0)
            return kZelErr_InvalidArgument;
        if (index < 0 || index >= document.layerCount) return kZelErr_InvalidArgument;
        const LayerRecord& layer = document.layers[index];
        if (!Extent(layer.left, layer.right, &columns) || !Extent(layer.top, layer.bottom, &rows))
            return kZelErr_NoMemory;
        channels = layer.colorChannelCount;
    }
    // The negotiation reads the selection it describes, so the records fit the layer chosen now.
    const std::int32_t previous = document.selectedLayer;
    document.selectedLayer = index;
    const ZelResult result = NegotiateFormat(document, layout, channels, columns, rows);
    if (result != 0) document.selectedLayer = previous;
    return result;
}

}  // namespace imbrel
