// Size checks for decoding: every block, table and row size must be a non-negative signed 32-bit number.
#pragma once

#include <cstdint>
#include <limits>

namespace imbrel {

constexpr std::int64_t kLargestSize = std::numeric_limits<std::int32_t>::max();

// high - low, when it is neither negative nor beyond the signed 32-bit range.
constexpr bool CheckedExtent(std::int64_t low, std::int64_t high, std::int32_t* extent) noexcept {
    const std::int64_t difference = high - low;
    if (difference < 0 || difference > kLargestSize) return false;
    *extent = static_cast<std::int32_t>(difference);
    return true;
}

// A layer's columns (left, right) or rows (top, bottom): 0 when the high edge lies before the low
// one, as a layer with inverted bounds is empty; false beyond the signed 32-bit range.
constexpr bool LayerExtent(std::int64_t low, std::int64_t high, std::int32_t* extent) noexcept {
    return CheckedExtent(low, high > low ? high : low, extent);
}

// a * b for non-negative factors, when the product fits a signed 32-bit number.
constexpr bool CheckedProduct(std::int64_t a, std::int64_t b, std::int32_t* product) noexcept {
    if (a < 0 || b < 0) return false;
    if (a != 0 && b > kLargestSize / a) return false;
    *product = static_cast<std::int32_t>(a * b);
    return true;
}

// A stream position: the sum must land inside the signed 32-bit range of positions.
constexpr bool CheckedPosition(std::int64_t base, std::int64_t offset, std::int32_t* position) noexcept {
    const std::int64_t sum = base + offset;
    if (sum < 0 || sum > kLargestSize) return false;
    *position = static_cast<std::int32_t>(sum);
    return true;
}

}  // namespace imbrel
