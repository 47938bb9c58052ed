// The layer selection: reads the layer index from the host's dictionary and negotiates for that image.
#include "rows/decode_limits.h"
#include "pixels/format_negotiation.h"

namespace imbrel {
namespace {

constexpr const char* kLayerIndexKey = "kZelSelectorKey_layerIndex";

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
        // A size beyond the signed 32-bit range is never announced: a sink would take it for the
        // size of its buffers. Inverted bounds are an empty layer.
        if (!LayerExtent(layer.left, layer.right, &columns) || !LayerExtent(layer.top, layer.bottom, &rows))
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
