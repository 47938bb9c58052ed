// Placing one decoded channel row into its sample of the interleaved image block.
#pragma once

#include <cstdint>

namespace imbrel {

class RowClearing;

// What a channel does to the pixels it reaches; chosen once per channel, not per pixel.
enum class Placement : std::uint8_t {
    Skip,           // the channel has no place in the delivered pixel
    Store,          // the value replaces the sample
    Multiply,       // the sample is scaled by the value (alpha compositing)
    ExpandTable,    // an index becomes the red, green and blue of its colour-table entry
    ExpandBitmap,   // 0 becomes black (0, 0, 0), any other value white (255, 255, 255)
    SubtractInk,    // an ink amount is taken off the one colour sample in place (CMYK turned into RGB)
    SubtractBlack,  // black ink is taken off the red, green and blue in place
    CopyBits,       // a bitmap row's stored bits become the delivered row as they are
    StageLab,       // a 16-bit Lab value is kept whole in the frame's staged values, for the conversion
};

struct SampleTarget {
    Placement placement;
    bool inverted;        // Store and Multiply use 255 - v (65535 - v for 16-bit samples)
    std::int32_t offset;  // the first byte written within the pixel (StageLab: within its staged values)
    // Samples of fewer than 8 bits are amounts (alpha, masks, further channels), stretched to
    // 0..255 as they are decoded; otherwise they are colour-table indices, kept as they are.
    bool amounts = false;
};

// Bytes of one pixel's staged 16-bit Lab values: L*, a*, b*, each little-endian.
constexpr std::int32_t kStagedLabBytes = 6;

// The locked image block and the layout of its pixels, fixed for one image.
struct PixelFrame {
    std::uint8_t* block;
    std::int32_t rows;
    std::int32_t columns;
    std::int32_t rowBytes;
    std::int32_t step;               // bytes per pixel
    std::int32_t outputSampleBytes;  // 1, or 2 for 16-bit samples stored little-endian
    std::int32_t sourceSampleBytes;  // 1, or 2 for decoded 16-bit samples (most significant first)
    const std::uint8_t* colorTable;  // 768 bytes, used by ExpandTable
    RowClearing* clearing = nullptr;  // clears rows before their first write; none: cleared already
    std::uint8_t* labSamples = nullptr;  // 16-bit Lab: kStagedLabBytes a pixel, `columns` pixels a row
};

// a * b / 255 rounded to the nearest whole number, halves upward.
constexpr std::uint8_t MulDiv255(std::uint8_t a, std::uint8_t b) noexcept {
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(a) * b * 65793u + 8388608u) >> 24);
}

// a * b / 65535 rounded to the nearest whole number, halves upward.
constexpr std::uint16_t MulDiv65535(std::uint16_t a, std::uint16_t b) noexcept {
    return static_cast<std::uint16_t>((2u * static_cast<std::uint64_t>(a) * b + 65535u) / 131070u);
}

// Places `length` decoded samples into row `row` from column `start` on. The span is cut to the
// row's columns and moved left when it would pass the row's end; writes never leave their pixel.
void PlaceChannelRow(const PixelFrame& frame, const SampleTarget& target, std::int32_t row,
                     const std::uint8_t* source, std::int32_t length, std::int32_t start) noexcept;

// Places the one decoded sample `value` (full 16-bit scale: an 8-bit value v is v * 257) into
// columns start to end (excluded, cut to the row) of row `row`.
void FillSpan(const PixelFrame& frame, const SampleTarget& target, std::int32_t row, std::uint16_t value,
              std::int32_t start, std::int32_t end) noexcept;

}  // namespace imbrel
