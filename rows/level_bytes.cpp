// The steps of the byte scale, found by halving between levels with the formula, and the cells
// that point at them.
#include "rows/level_bytes.h"

#include <cmath>
#include <cstring>

namespace imbrel {
namespace {

constexpr std::uint64_t kOneBits = 0x3FF0000000000000u;  // 1.0

// For levels between 0 and 1 the order of the bits is the order of the values.
double LevelOf(std::uint64_t bits) noexcept {
    double level = 0;
    std::memcpy(&level, &bits, sizeof level);
    return level;
}

int ByteOf(double level, LevelKind kind) noexcept {
    double encoded = level;
    if (kind == LevelKind::Colour) {
        encoded = level <= 0.0031308 ? 12.92 * level : 1.055 * std::pow(level, 1 / 2.4) - 0.055;
    }
    return static_cast<int>(std::floor(255 * encoded + 0.5));
}

}  // namespace

LevelBytes::LevelBytes(LevelKind kind) noexcept {
    // Level 0 gives byte 0 and level 1 byte 255, for both kinds.
    std::uint64_t below = 0;
    for (int k = 1; k <= 255; ++k) {
        std::uint64_t low = below;       // its byte is below k
        std::uint64_t high = kOneBits;   // its byte is k or more
        while (high - low > 1) {
            const std::uint64_t middle = low + (high - low) / 2;
            (ByteOf(LevelOf(middle), kind) >= k ? high : low) = middle;
        }
        steps_[k - 1] = LevelOf(high);
        below = low;
    }
    steps_[255] = 2;  // never reached
    int byte = 0;
    for (std::int32_t cell = 0; cell <= kCells; ++cell) {
        const double start = static_cast<double>(cell) / kCells;
        while (byte < 255 && steps_[byte] <= start) ++byte;
        cellBytes_[cell] = static_cast<std::uint8_t>(byte);
    }
}

const LevelBytes& LevelBytes::Of(LevelKind kind) noexcept {
    static const LevelBytes colour(LevelKind::Colour);
    static const LevelBytes amount(LevelKind::Amount);
    return kind == LevelKind::Colour ? colour : amount;
}

}  // namespace imbrel
