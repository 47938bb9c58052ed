// The user mask: default-colour fills around the mask rectangle and the mask rows inside it.
#include "pixels/mask_compositing.h"

#include <algorithm>
#include <limits>

#include "document/color_modes.h"
#include "rows/decode_limits.h"

namespace imbrel {
namespace {

// An edge moved by a relative offset must still be a signed 32-bit coordinate.
bool Edge(std::int64_t value, std::int32_t* edge) noexcept {
    // The upper bound is kLargestSize, not the type's own maximum, so an edge past it is refused
    // even before a size is taken from it.
    if (value < std::numeric_limits<std::int32_t>::min() || value > kLargestSize) return false;
    *edge = static_cast<std::int32_t>(value);
    return true;
}

// A size from two edges: refused when it does not fit, 0 when negative.
bool Size(std::int32_t low, std::int32_t high, std::int32_t* size) noexcept {
    // Widened before subtracting, because two valid 32-bit edges can lie up to 2^32 - 1 apart.
    const std::int64_t difference = static_cast<std::int64_t>(high) - low;
    if (difference > kLargestSize) return false;
    *size = difference < 0 ? 0 : static_cast<std::int32_t>(difference);
    return true;
}

}  // namespace

bool LocateMask(const LayerRecord& layer, MaskArea* mask) noexcept {
    // The offsets are 64-bit so that the sums below are too: a mask top of 2147483000 on a layer
    // top of 1000 is refused by Edge instead of wrapping round.
    const std::int64_t rowOffset = layer.maskPositionRelative != 0 ? layer.top : 0;
    const std::int64_t columnOffset = layer.maskPositionRelative != 0 ? layer.left : 0;
    MaskArea m{};
    std::int32_t bottom = 0;
    std::int32_t right = 0;
    // Everything is gathered in the local `m`, so a refusal leaves the caller's area untouched.
    if (!Edge(layer.maskTop + rowOffset, &m.top) || !Edge(layer.maskLeft + columnOffset, &m.left) ||
        !Edge(layer.maskBottom + rowOffset, &bottom) || !Edge(layer.maskRight + columnOffset, &right)) {
        return false;
    }
    if (!Size(m.top, bottom, &m.height) || !Size(m.left, right, &m.width)) return false;
    // Bottom and right are derived again from the clamped sizes. A stored top of 10 and bottom of
    // 4 give height 0 and bottom 10, and the row ranges built on them rely on bottom not lying
    // above top.
    m.bottom = static_cast<std::int32_t>(m.top + static_cast<std::int64_t>(m.height));
    m.right = static_cast<std::int32_t>(m.left + static_cast<std::int64_t>(m.width));
    *mask = m;
    return true;
}

void FillMaskSpan(const DocumentState& document, const PixelFrame& frame, const SampleTarget& target,
                  std::int32_t row, std::uint8_t value, std::int32_t start, std::int32_t end) noexcept {
    // The default colour stands for a stored mask byte, so it is decoded as one: inverted in CMYK.
    const std::uint8_t decoded = document.colorMode == kColorModeCMYK ? static_cast<std::uint8_t>(255 - value) : value;
    // Multiplying by 257 repeats the byte in both halves of the 16-bit value, so 8-bit and 16-bit
    // frames get the same level. In CMYK a default of 0 becomes 255, then 65535.
    FillSpan(frame, target, row, static_cast<std::uint16_t>(decoded * 257), start, end);
}

MaskOverlap MeasureOverlap(const MaskArea& mask, const LayerRecord& layer, std::int32_t columns,
                           std::int32_t rows) noexcept {
    MaskOverlap o{};
    o.mask = mask;
    o.layerTop = layer.top;
    // Without common rows `endPlaced` can be smaller than `firstPlaced`: mask rows 0 to 5 over a
    // layer starting at 10 give 10 and 5, and the placing loop does not run.
    o.firstPlaced = std::max<std::int64_t>(mask.top, layer.top);
    o.endPlaced = std::min<std::int64_t>(mask.bottom, o.layerTop + rows);
    const std::int64_t first = std::max<std::int64_t>(mask.left, layer.left);
    const std::int64_t last = std::min<std::int64_t>(mask.right, static_cast<std::int64_t>(layer.left) + columns);
    o.visible = std::max<std::int64_t>(last - first, 0);
    // For a layer at left 10 with 100 columns and a mask from -5 to 60, `first` is 10 and `last`
    // 60: 50 columns visible, no left fill, 15 mask columns skipped. The cap holds the fill to the
    // layer when the mask starts right of it.
    o.leftFill = std::min<std::int64_t>(first - layer.left, columns);
    o.skip = first - mask.left;
    return o;
}

void PlaceMaskRow(const DocumentState& document, const PixelFrame& frame, const SampleTarget& target,
                  const LayerRecord& layer, const MaskOverlap& overlap, std::int32_t row,
                  const std::uint8_t* maskRow) noexcept {
    const std::int32_t columns = frame.columns;
    const std::uint8_t fill = layer.maskDefaultColor;
    // With nothing visible, `skip` can lie past the end of the mask row, so the row is filled
    // without using it.
    if (maskRow == nullptr || overlap.visible == 0) {
        FillMaskSpan(document, frame, target, row, fill, 0, columns);
        return;
    }
    const auto leftFill = static_cast<std::int32_t>(overlap.leftFill);
    const auto visible = static_cast<std::int32_t>(overlap.visible);
    // The left fill, the mask samples and the right fill adjoin without overlapping. A Multiply
    // target depends on that: a pixel covered twice would have its alpha scaled twice.
    if (leftFill > 0) FillMaskSpan(document, frame, target, row, fill, 0, leftFill);
    PlaceChannelRow(frame, target, row, maskRow + static_cast<std::size_t>(overlap.skip) * frame.sourceSampleBytes,
                    visible, leftFill);
    if (leftFill + visible < columns) FillMaskSpan(document, frame, target, row, fill, leftFill + visible, columns);
}

ZelResult DecodeMaskChannel(const DocumentState& document, const PixelFrame& frame, const SampleTarget& target,
                            const RowSource& source, const LayerRecord& layer) noexcept {
    MaskArea mask{};
    if (!LocateMask(layer, &mask)) return kZelErr_NoMemory;
    ChannelRows rows;
    // The channel is opened with the mask's own height and width, which may differ from the
    // layer's.
    ZelResult result = rows.Open(document, source, mask.height, mask.width);
    if (result != 0) return result;

    const MaskOverlap overlap = MeasureOverlap(mask, layer, document.decodeColumns, document.decodeRows);
    const std::int64_t top = layer.top;
    const std::int64_t bottom = top + document.decodeRows;
    auto imageRow = [top](std::int64_t y) { return static_cast<std::int32_t>(y - top); };

    // Layer rows the mask does not reach.
    for (std::int64_t y = top; y < std::min(overlap.firstPlaced, bottom); ++y) {
        PlaceMaskRow(document, frame, target, layer, overlap, imageRow(y), nullptr);
    }
    // Together with the loop above, this fills every layer row outside the placed range just once.
    // For a mask wholly above the layer this loop takes all the rows, for one wholly below it the
    // loop above does.
    for (std::int64_t y = std::max(overlap.endPlaced, top); y < bottom; ++y) {
        PlaceMaskRow(document, frame, target, layer, overlap, imageRow(y), nullptr);
    }

    // Mask rows above the layer, at most the mask's own, are read and dropped; rows that store
    // nothing are not walked through, as there may be 2^31 of them.
    if (!rows.StoresNothing()) {
        // The mask's bottom bounds the count when the mask ends above the layer: rows 0 to 5 with
        // a layer top of 10 mean 5 reads, not 10.
        const std::int64_t above = std::min<std::int64_t>(overlap.firstPlaced, mask.bottom);
        for (std::int64_t y = mask.top; result == 0 && y < above; ++y) result = rows.ReadNext(document, target.amounts, true);
    }
    // Rows are read in sequence, so the ones above must be consumed first for this read to be
    // level with `y`. A null Row() makes PlaceMaskRow lay the default colour across.
    for (std::int64_t y = overlap.firstPlaced; result == 0 && y < overlap.endPlaced; ++y) {
        result = rows.ReadNext(document, target.amounts, false);
        if (result == 0) PlaceMaskRow(document, frame, target, layer, overlap, imageRow(y), rows.Row());
    }
    // A failed read ends the loops rather than returning, so the rows are closed before the error
    // is passed on.
    rows.Close();
    return result;
}

}  // namespace imbrel
