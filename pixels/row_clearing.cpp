// Lazy clearing of the image block, in row order.
#include "pixels/row_clearing.h"

#include <algorithm>

#include "pixels/delivered_layout.h"

namespace imbrel {

RowClearing::RowClearing(const DeliveredLayout& layout, std::uint8_t* block) noexcept
    : layout_(layout), block_(block) {}

void RowClearing::ClearUpTo(std::int32_t end) noexcept {
    end = std::min(end, layout_.rows);
    ClearRows(layout_, block_, next_, end);
    next_ = std::max(next_, end);
}

void RowClearing::Finish() noexcept { ClearUpTo(layout_.rows); }

}  // namespace imbrel
