// The user mask: default-colour fills around the mask rectangle and the mask rows inside it.
#include "pixels/mask_compositing.h"

#include <algorithm>
#include <limits>

#include "pixels/color_modes.h"
#include "pixels/decode_limits.h"

namespace imbrel {
namespace {

// An edge moved by a relative offset must still be a signed 32-bit coordinate.
bool Edge(std::int64_t value, std::int32_t* edge) noexcept {
    if (value < std::numeric_limits<std::int32_t>::min() || value > kLargestSize) return false;
    *edge = static_cast<std::int32_t>(value);
    return true;
}

// A size from two edges: refused when it does not fit, 0 when negative.
bool Size(std::int32_t low, std::int32_t high, std::int32_t* size) noexcept {
    const std::int64_t difference = static_cast<std::int64_t>(high) - low;
    if (difference > kLargestSize) return false;
    *size = difference < 0 ? 0 : static_cast<std::int32_t>(difference);
    return true;
}

}  // namespace

bool LocateMask(const LayerRecord& layer, MaskArea* mask) noexcept {
    const std::int64_t rowOffset = layer.maskPositionRelative != 0 ? layer.top : 0;
    const std::int64_t columnOffset = layer.maskPositionRelative != 0 ? layer.left : 0;
    MaskArea m{};
    std::int32_t bottom = 0;
    std::int32_t right = 0;
    if (!Edge(layer.maskTop + rowOffset, &m.top) || !Edge(layer.maskLeft + columnOffset, &m.left) ||
        !Edge(layer.maskBottom + rowOffset, &bottom) || !Edge(layer.maskRight + columnOffset, &right)) {
        return false;
    }
    if (!Size(m.top, bottom, &m.height) || !Size(m.left, right, &m.width)) return false;
    m.bottom = static_cast<std::int32_t>(m.top + static_cast<std::int64_t>(m.height));
    m.right = static_cast<std::int32_t>(m.left + static_cast<std::int64_t>(m.width));
    *mask = m;
    return true;
}

void FillMaskSpan(const DocumentState& document, const PixelFrame& frame, const SampleTarget& target,
                  std::int32_t row, std::uint8_t value, std::int32_t start, std::int32_t end) noexcept {
    // The default colour stands for a stored mask byte, so it is decoded as one: inverted in CMYK.
    const std::uint8_t decoded = document.colorMode == kColorModeCMYK ? static_cast<std::uint8_t>(255 - value) : value;
    FillSpan(frame, target, row, static_cast<std::uint16_t>(decoded * 257), start, end);
}

ZelResult DecodeMaskChannel(const DocumentState& document, const PixelFrame& frame, const SampleTarget& target,
                            const RowSource& source, const LayerRecord& layer) noexcept {
    MaskArea mask{};
    if (!LocateMask(layer, &mask)) return kZelErr_NoMemory;
    ChannelRows rows;
    ZelResult result = rows.Open(document, source, mask.height, mask.width);
    if (result != 0) return result;

    const std::int64_t top = layer.top;
    const std::int64_t bottom = top + document.decodeRows;
    const std::int32_t columns = document.decodeColumns;
    const std::uint8_t fill = layer.maskDefaultColor;
    auto fillRow = [&](std::int64_t y, std::int64_t from, std::int64_t to) {
        FillMaskSpan(document, frame, target, static_cast<std::int32_t>(y - top), fill, static_cast<std::int32_t>(from),
                     static_cast<std::int32_t>(to));
    };

    // Layer rows the mask does not reach.
    for (std::int64_t y = top; y < std::min<std::int64_t>(mask.top, bottom); ++y) fillRow(y, 0, columns);
    for (std::int64_t y = std::max<std::int64_t>(mask.bottom, top); y < bottom; ++y) fillRow(y, 0, columns);

    // Mask rows above the layer, at most the mask's own, are read and dropped; rows that store
    // nothing are not walked through, as there may be 2^31 of them.
    const std::int64_t firstUsed = std::max<std::int64_t>(mask.top, top);
    if (!rows.StoresNothing()) {
        for (std::int64_t y = mask.top; result == 0 && y < std::min<std::int64_t>(firstUsed, mask.bottom); ++y) {
            result = rows.ReadNext(document, target, true);
        }
    }

    const std::int64_t first = std::max<std::int64_t>(mask.left, layer.left);
    const std::int64_t last = std::min<std::int64_t>(mask.right, static_cast<std::int64_t>(layer.left) + columns);
    const std::int64_t visible = std::max<std::int64_t>(last - first, 0);
    const std::int64_t leftFill = std::min<std::int64_t>(first - layer.left, columns);
    const std::int64_t skip = first - mask.left;
    const std::int64_t end = std::min<std::int64_t>(mask.bottom, bottom);
    for (std::int64_t y = firstUsed; result == 0 && y < end; ++y) {
        result = rows.ReadNext(document, target, false);
        if (result != 0) break;
        if (visible == 0) {
            fillRow(y, 0, columns);
            continue;
        }
        if (leftFill > 0) fillRow(y, 0, leftFill);
        PlaceChannelRow(frame, target, static_cast<std::int32_t>(y - top),
                        rows.Row() + static_cast<std::size_t>(skip) * frame.sourceSampleBytes,
                        static_cast<std::int32_t>(visible), static_cast<std::int32_t>(leftFill));
        if (leftFill + visible < columns) fillRow(y, leftFill + visible, columns);
    }
    rows.Close();
    return result;
}

}  // namespace imbrel
