// Clearing the image block row by row just before each row is first written.
#pragma once

#include <cstdint>

namespace imbrel {

struct DeliveredLayout;

// Clearing the whole block up front costs a pass over memory of its own; a row cleared just before
// its first channel is placed is still in the cache for that placement. Every write to a row is
// preceded by Before(row), so the block ends up exactly as if it had been cleared first. Staged
// 16-bit Lab values (none: no staging) are cleared with their rows, to 0.
class RowClearing {
public:
    RowClearing(const DeliveredLayout& layout, std::uint8_t* block, std::uint8_t* labSamples = nullptr) noexcept;
    // Clears every row up to and including `row` that is not cleared yet.
    void Before(std::int32_t row) noexcept {
        if (row >= next_) ClearUpTo(row + 1);
    }
    // When `row` is not cleared yet and its pixels have bytes of their own (not bitmaps as bits, not
    // more than 8 bytes): clears the rows before it, counts `row` as cleared and gives the bytes of
    // one pixel as clearing leaves them, for the caller writes all of the row, every pixel as those
    // bytes with its own sample. Otherwise none.
    const std::uint8_t* TakeFresh(std::int32_t row) noexcept;
    // Clears the rows no channel reached.
    void Finish() noexcept;

private:
    void ClearUpTo(std::int32_t end) noexcept;
    void ClearStaged(std::int32_t first, std::int32_t end) noexcept;

    const DeliveredLayout& layout_;
    std::uint8_t* block_;
    std::uint8_t* labSamples_;
    std::int32_t next_ = 0;  // rows from here on are not cleared yet
    std::uint8_t clearedPixel_[8] = {};
    bool hasClearedPixel_ = false;
};

}  // namespace imbrel
