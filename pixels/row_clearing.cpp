// Lazy clearing of the image block, in row order.
#include "pixels/row_clearing.h"

#include <algorithm>
#include <cstring>

#include "pixels/delivered_layout.h"
#include "pixels/placement.h"

namespace imbrel {

// Rows are cleared in increasing order behind one mark, next_, which only moves forward, so a
// later call does not wipe a row already written. ClearUpTo moves the mark for Before and Finish;
// TakeFresh also moves it past a row whose block bytes the caller must then fill. The constructor
// runs ClearRows on a layout of one pixel to get the bytes TakeFresh returns.
RowClearing::RowClearing(const DeliveredLayout& layout, std::uint8_t* block, std::uint8_t* labSamples) noexcept
    : layout_(layout), block_(block), labSamples_(labSamples) {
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
    // With next_ at 2, TakeFresh(5) clears rows 2 to 4 here.
    ClearUpTo(row);
    ClearStaged(row, row + 1);  // the caller writes only the block's row
    next_ = row + 1;
    return clearedPixel_;
}

void RowClearing::ClearUpTo(std::int32_t end) noexcept {
    end = std::min(end, layout_.rows);
    if (end <= next_) return;
    ClearRows(layout_, block_, next_, end);
    ClearStaged(next_, end);
    next_ = end;
}

void RowClearing::ClearStaged(std::int32_t first, std::int32_t end) noexcept {
    if (labSamples_ == nullptr) return;
    const std::size_t rowBytes = static_cast<std::size_t>(layout_.columns) * kStagedLabBytes;
    std::memset(labSamples_ + first * rowBytes, 0, (end - first) * rowBytes);
}

void RowClearing::Finish() noexcept { ClearUpTo(layout_.rows); }

}  // namespace imbrel
