// Undoing the prediction of rows stored with it: each row was delta-coded before compression.
#pragma once

#include <cstdint>

namespace imbrel {

// The depths whose rows may be stored with prediction.
constexpr bool HasPrediction(std::int32_t bitDepth) noexcept {
    return bitDepth == 8 || bitDepth == 16 || bitDepth == 32;
}

// Turns the `width` delta-coded samples of `stored` (a row as inflated) into the row as it was
// before prediction, in `row`. At depth 8 each byte after the first is its difference to the byte
// before it; at 16 the same on big-endian samples. At 32 the row's 4 x width bytes were regrouped
// (every sample's first byte, then every second byte, and so on) and then delta-coded as bytes;
// `stored` is decoded in place there before sample i's byte j is taken from j x width + i.
// Both buffers hold the row's stored bytes and do not overlap.
void UndoPrediction(std::int32_t bitDepth, std::uint8_t* stored, std::uint8_t* row, std::int32_t width) noexcept;

}  // namespace imbrel
