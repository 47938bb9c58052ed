// Placing 8-bit samples sixteen pixels at a time, for processors with byte shuffles.
#pragma once

#include <cstdint>

namespace imbrel {

// Each function works on `count` pixels of `step` bytes from `pixel` (the pixel's first byte) on,
// with source samples `stride` bytes apart (0 repeats one sample, 2 takes the first byte of each
// pair), and returns how many pixels it
// placed: a multiple of 16 from the first pixel on, 0 when the processor or the step does not
// allow it. The caller places the rest. Steps 2 to 4 are taken; `offset` is below the step.

// pixel[offset] = v, or 255 - v when inverted.
std::int32_t StoreWide(std::uint8_t* pixel, std::int32_t step, std::int32_t offset, const std::uint8_t* source,
                       std::int32_t stride, std::int32_t count, bool inverted) noexcept;

// Whole pixels: `cleared` (step bytes) with pixel[offset] = v, or 255 - v when inverted. Nothing
// is read from the pixels.
std::int32_t StoreIntoClearedWide(std::uint8_t* pixel, std::int32_t step, std::int32_t offset,
                                  const std::uint8_t* cleared, const std::uint8_t* source, std::int32_t stride,
                                  std::int32_t count, bool inverted) noexcept;

// pixel[offset] = MulDiv255(pixel[offset], v), with 255 - v when inverted.
std::int32_t MultiplyWide(std::uint8_t* pixel, std::int32_t step, std::int32_t offset, const std::uint8_t* source,
                          std::int32_t stride, std::int32_t count, bool inverted) noexcept;

// pixel[offset] loses v, down to 0.
std::int32_t SubtractInkWide(std::uint8_t* pixel, std::int32_t step, std::int32_t offset, const std::uint8_t* source,
                             std::int32_t stride, std::int32_t count) noexcept;

// pixel[0..2] lose v each, down to 0; taken only when `offset` is 0.
std::int32_t SubtractBlackWide(std::uint8_t* pixel, std::int32_t step, std::int32_t offset,
                               const std::uint8_t* source, std::int32_t stride, std::int32_t count) noexcept;

}  // namespace imbrel
