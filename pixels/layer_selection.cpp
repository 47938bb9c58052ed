// The layer selection: reads the layer index from the host's dictionary and negotiates for that image.
#include <algorithm>
#include <cstring>

#include "compose/compositor.h"
#include "rows/decode_limits.h"
#include "pixels/format_negotiation.h"

namespace imbrel {
namespace {

constexpr const char* kLayerIndexKey = "kZelSelectorKey_layerIndex";
constexpr const char* kComposeLayersKey = "kZelSelectorKey_composeLayers";
constexpr const char* kLayerVisibilityKey = "kZelSelectorKey_layerVisibility";
// A visibility value has a byte per layer; room for as many as a document can have.
constexpr std::int32_t kVisibilityBytes = 32768;

// The selection's own visibility of the layers, byte by byte in record order: 0 hidden, 1 shown, any
// other byte and any layer past the bytes as stored. False when the dictionary holds none.
bool ReadVisibility(DocumentState& document, IZelPropertyBag* selection) noexcept {
    if (document.allocator == nullptr) return false;
    auto* const bytes = static_cast<std::uint8_t*>(document.allocator->Allocate(kVisibilityBytes));
    if (bytes == nullptr) return false;
    // Bytes the host does not write stay "as stored".
    std::memset(bytes, 0xFF, kVisibilityBytes);
    const bool present = selection->GetValue(kZelValueBytes, bytes, kVisibilityBytes, kLayerVisibilityKey) == 0;
    if (present) {
        for (std::int32_t k = 0; k < document.layerCount; ++k) {
            if (bytes[k] <= 1) document.layers[k].shown = bytes[k];
        }
    }
    document.allocator->Free(bytes);
    return present;
}

// With no layer index, a dictionary that asks for the layers' own composite, or shows or hides layers.
bool AsksForComposedLayers(DocumentState& document, IZelPropertyBag* selection) noexcept {
    std::int32_t compose = 0;
    const bool asked = selection->GetValue(kZelValueInt32, &compose, sizeof compose, kComposeLayersKey) == 0 && compose != 0;
    const bool visibility = ReadVisibility(document, selection);
    return asked || visibility;
}

}  // namespace

ZelResult SelectLayerFormat(DocumentState& document, IZelPropertyBag* selection, PixelLayout& layout) noexcept {
    std::int32_t index = -1;
    std::int16_t channels = document.channelCount;
    std::int32_t columns = document.columnCount;
    std::int32_t rows = document.rowCount;
    // A document that stores no composite of its own has it made from its layers.
    bool composed = document.storesComposite == 0 && document.layerCount > 0 && CanCompose(document);
    if (selection != nullptr && selection->GetValue(kZelValueInt32, &index, sizeof index, kLayerIndexKey) != 0) {
        // Without a readable index nothing is selected, not even the composite, unless the layers are asked for.
        index = -1;
        if (!AsksForComposedLayers(document, selection)) return kZelErr_InvalidArgument;
        if (!CanCompose(document)) return kZelErr_NotThisFormat;
        composed = true;
    } else if (selection != nullptr) {
        if (index < 0 || index >= document.layerCount) return kZelErr_InvalidArgument;
        composed = false;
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
    if (result != 0) {
        document.selectedLayer = previous;
        return result;
    }
    document.composeLayers = composed ? 1 : 0;
    return result;
}

}  // namespace imbrel
