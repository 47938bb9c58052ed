// Lazy clearing of the image block, in row order.
#include "pixels/row_clearing.h"

#include <algorithm>

#include "pixels/delivered_layout.h"

namespace imbrel {

RowClearing::RowClearing(const DeliveredLayout& layout, std::uint8_t* block) noexcept
    : layout_(layout), block_(block) {
    if (layout.packedBits || layout.step < 1 || layout.step > static_cast<std::int32_t>(sizeof clearedPixel_)) return;
    DeliveredLayout pixel = layout;
    pixel.rows = 1;
    pixel.columns = 1;
    pixel.rowBytes = layout.step;
    ClearRows(pixel, clearedPixel_, 0, 1);
    hasClearedPixel_ = true;
}

const std::uint8_t* RowClearing::TakeFresh(std::int32_t row) noexcept {
    if (row < next_ || row >= layout_.rows || !hasClearedPixel_) return nullptr;
    ClearUpTo(row);
    next_ = row + 1;
    return clearedPixel_;
}

void RowClearing::ClearUpTo(std::int32_t end) noexcept {
    end = std::min(end, layout_.rows);
    ClearRows(layout_, block_, next_, end);
    next_ = std::max(next_, end);
}

void RowClearing::Finish() noexcept { ClearUpTo(layout_.rows); }

}  // namespace imbrel
