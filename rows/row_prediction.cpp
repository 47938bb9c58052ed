// Running sums over a row, and the regrouping of 32-bit rows.
#include "rows/row_prediction.h"

#include <cstddef>

namespace imbrel {
namespace {

// The sum wraps at 256, so stored 250, 10 gives 250, 4. Each byte is read before its place is
// written, which lets UndoRegrouped32 pass one buffer as both.
void UndoBytes(const std::uint8_t* stored, std::uint8_t* row, std::size_t count) noexcept {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) row[i] = sum = static_cast<std::uint8_t>(sum + stored[i]);
}

// Carries must cross the two bytes: 00 FF followed by 00 01 gives 01 00, which separate byte sums
// would miss.
void UndoSamples16(const std::uint8_t* stored, std::uint8_t* row, std::size_t samples) noexcept {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        sum = static_cast<std::uint16_t>(sum + (stored[2 * i] << 8 | stored[2 * i + 1]));
        row[2 * i] = static_cast<std::uint8_t>(sum >> 8);
        row[2 * i + 1] = static_cast<std::uint8_t>(sum);
    }
}

void UndoRegrouped32(std::uint8_t* stored, std::uint8_t* row, std::size_t samples) noexcept {
    UndoBytes(stored, stored, 4 * samples);
    // With 3 samples, plane 1 starts at byte 3, so its last byte, at 5, lands in row[9].
    for (std::size_t j = 0; j < 4; ++j) {
        const std::uint8_t* plane = stored + j * samples;
        for (std::size_t i = 0; i < samples; ++i) row[4 * i + j] = plane[i];
    }
}

}  // namespace

void UndoPrediction(std::int32_t bitDepth, std::uint8_t* stored, std::uint8_t* row, std::int32_t width) noexcept {
    // A negative width would become a huge size_t below.
    if (width <= 0) return;
    const auto samples = static_cast<std::size_t>(width);
    if (bitDepth == 8) {
        UndoBytes(stored, row, samples);
    } else if (bitDepth == 16) {
        UndoSamples16(stored, row, samples);
    } else if (bitDepth == 32) {
        UndoRegrouped32(stored, row, samples);
    }
}

}  // namespace imbrel
