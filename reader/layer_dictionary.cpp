// Builds a layer's property dictionary: name, bounds, blending, flags, user mask, blending ranges,
// the Unicode name, and what an adjustment layer does in the composite.
#include "reader/layer_dictionary.h"

#include <algorithm>
#include <iterator>

#include "compose/adjustment_settings.h"
#include "reader/property_bags.h"
#include "reader/reader_object.h"

namespace imbrel {
namespace {

// The layer's numbers as the dictionary holds them: 32-bit integers widened without sign, rectangles.
struct LayerValues {
    std::int32_t index;
    // Rectangles hold top, left, bottom and right in that order, four 32-bit values put as 16
    // bytes.
    std::int32_t layerBounds[4];
    std::int32_t documentBounds[4];
    std::int32_t channelCount;
    std::int32_t blendMode;
    std::int32_t opacity;
    std::int32_t maskBounds[4];
    std::int32_t maskDefaultColor;
    std::int32_t blendRangeCount;
    std::int32_t unicodeNameBytes;
};

// The index goes straight into the layer array, so it has to be checked before the call, as
// BuildLayerProperties does. The numbers are copied out and the result holds no pointer into the
// document.
LayerValues ValuesOf(const DocumentState& document, std::int32_t index) noexcept {
    const LayerRecord& layer = document.layers[index];
    // A count above kMaxBlendRanges is cut down to it, because PutLayer turns this number into the
    // byte length read from layer.blendRanges.
    const std::int32_t rangeCount = layer.blendRangeCount < kMaxBlendRanges ? layer.blendRangeCount : kMaxBlendRanges;
    // The name's bytes without its NUL, never beyond the field.
    const char* nameEnd = std::find(std::begin(layer.unicodeName), std::end(layer.unicodeName), '\0');
    // The initialisers match LayerValues by position, so a field added or moved there needs the
    // same change here.
    return LayerValues{index,
                       {layer.top, layer.left, layer.bottom, layer.right},
                       {0, 0, document.rowCount, document.columnCount},
                       layer.channelCount,
                       static_cast<std::int32_t>(layer.blendModeKey),
                       layer.opacity,
                       {layer.maskTop, layer.maskLeft, layer.maskBottom, layer.maskRight},
                       layer.maskDefaultColor,
                       rangeCount,
                       static_cast<std::int32_t>(nameEnd - layer.unicodeName)};
}

// An adjustment layer's kind, whether the composite applies it, and why not exactly unless it does.
ZelResult PutAdjustment(IZelPropertyBag* bag, const LayerRecord& layer) noexcept {
    // The record stores the kind one higher than the enumerator, which leaves 0 free to mean no
    // adjustment: a stored 1 becomes enumerator value 0. PutLayer returns before this call when
    // the kind is 0.
    const auto kind = static_cast<AdjustmentKind>(layer.adjustmentKind - 1);
    const auto outcome = static_cast<AdjustmentCase>(layer.adjustmentCase);
    const BagEntry entries[] = {
        {kZelValueString, AdjustmentKindName(kind), 0, "kZelSelectorKey_adjustmentKind"},
        {kZelValueString, AdjustmentStatusName(StatusOfCase(outcome)), 0, "kZelSelectorKey_adjustmentStatus"},
        {kZelValueString, AdjustmentCaseName(outcome), 0, "kZelSelectorKey_adjustmentCase"},
    };
    // An exact outcome puts two entries, the kind and the status; other outcomes put the third,
    // the case, as well. The case entry must therefore stay last in the array.
    return PutValues(bag, entries, outcome == AdjustmentCase::Exact ? 2 : 3);
}

// Puts every key; a failure of any but the optional mask keys ends the build. The Unicode name,
// when the layer has one, comes after the keys every layer has, and an adjustment layer's keys last.
ZelResult PutLayer(IZelPropertyBag* bag, const LayerRecord& layer, const LayerValues& values) noexcept {
    // Entries hold addresses, not values, so each size has to match the field pointed to: 4 for
    // the widened integers in `values`, 1 for the flags taken directly from the layer. String
    // entries carry size 0.
    const BagEntry head[] = {
        {kZelValueGuid, &zel_id::kLayerSelector, sizeof(ZelGuid), "SelectorID"},
        {kZelValueString, layer.name, 0, "kZelSelectorKey_layerName"},
        {kZelValueInt32, &values.index, 4, "kZelSelectorKey_layerIndex"},
        {kZelValueRectangle, values.layerBounds, 16, "kZelSelectorKey_layerBounds"},
        {kZelValueRectangle, values.documentBounds, 16, "kZelSelectorKey_docBounds"},
        {kZelValueInt32, &values.channelCount, 4, "kZelSelectorKey_numChannels"},
        {kZelValueInt32, &values.blendMode, 4, "kZelSelectorKey_blendMode"},
        {kZelValueInt32, &values.opacity, 4, "kZelSelectorKey_opacity"},
        {kZelValueBoolean, &layer.clipping, 1, "kZelSelectorKey_isClippingBase"},
        {kZelValueBoolean, &layer.transparencyProtected, 1, "kZelSelectorKey_transparencyProtected"},
        {kZelValueBoolean, &layer.visible, 1, "kZelSelectorKey_visible"},
        {kZelValueBoolean, &layer.hasUserMask, 1, "kZelSelectorKey_hasMask"},
    };
    // This list is built for each layer, but its entries are put only when the layer has a user
    // mask.
    const BagEntry mask[] = {
        {kZelValueRectangle, values.maskBounds, 16, "kZelSelectorKey_maskBounds"},
        {kZelValueInt32, &values.maskDefaultColor, 4, "kZelSelectorKey_maskDefaultColor"},
        {kZelValueBoolean, &layer.maskPositionRelative, 1, "kZelSelectorKey_maskPositionRelative"},
        {kZelValueBoolean, &layer.maskEnabled, 1, "kZelSelectorKey_maskEnable"},
        {kZelValueBoolean, &layer.maskInverted, 1, "kZelSelectorKey_maskInverted"},
    };
    // Each range takes four bytes, so 3 ranges are put as 12 bytes. With no ranges both keys are
    // still put, the second with length 0.
    const BagEntry tail[] = {
        {kZelValueInt32, &values.blendRangeCount, 4, "kZelSelectorKey_numBlendRanges"},
        {kZelValueBytes, layer.blendRanges, 4 * values.blendRangeCount, "kZelSelectorKey_blendRanges"},
    };

    ZelResult result = PutValues(bag, head, std::size(head));
    if (result != 0) return result;
    if (layer.hasUserMask != 0) {
        // The results are dropped here, so a mask key the host refuses stops neither the other
        // mask keys nor the rest of the build.
        for (const BagEntry& entry : mask) bag->PutValue(entry.type, entry.data, entry.size, entry.key);
    }
    result = PutValues(bag, tail, std::size(tail));
    if (result == 0 && layer.hasUnicodeName != 0) {
        result = bag->PutValue(kZelValueBytes, layer.unicodeName, values.unicodeNameBytes, "kZelSelectorKey_unicodeName");
    }
    // This is also the successful end for a layer without an adjustment, where the result is 0.
    if (result != 0 || layer.adjustmentKind == 0) return result;
    return PutAdjustment(bag, layer);
}

}  // namespace

ZelResult BuildLayerProperties(const DocumentState& document, std::int32_t index, IZelPropertyBag** out) noexcept {
    // Valid indexes run from 0 to layerCount - 1; with no parsed layers every index is refused
    // before a bag is created.
    if (index < 0 || index >= document.layerCount) return kZelErr_InvalidArgument;
    IZelPropertyBag* bag = nullptr;
    ZelResult result = CreatePropertyBag(document.services, &bag);
    if (result != 0) return result;
    if (bag != nullptr) {
        // The temporary from ValuesOf lives until this whole statement ends, so the addresses
        // PutLayer takes from it stay valid through its puts.
        result = PutLayer(bag, document.layers[index], ValuesOf(document, index));
        if (result != 0) {
            // A partly filled bag is given back here, before *out is written, so the caller
            // receives nothing to release.
            bag->Release();
            return result;
        }
    }
    *out = bag;
    return 0;
}

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::GetLayerProperties(std::int32_t index, void*,
                                                               IZelPropertyBag** out) noexcept {
    return BuildLayerProperties(document, index, out);
}

}  // namespace imbrel
