// Levels become bytes through the 255 smallest levels that reach each byte: a level's byte is the
// number of those thresholds at or below it, the same as the formula gives, without a power per
// sample.
#include "rows/float_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imbrel {
namespace {

constexpr std::uint32_t kSignBit = 0x80000000u;
constexpr std::uint32_t kInfinityBits = 0x7F800000u;  // bits above it are NaNs
constexpr std::uint32_t kOneBits = 0x3F800000u;       // 1.0f

// For levels between 0 and 1 the order of the bits is the order of the values.
double LevelOf(std::uint32_t bits) noexcept {
    float level = 0;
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

// thresholds[k - 1]: the bits of the smallest level in 0..1 whose byte is k or more.
struct Thresholds {
    std::uint32_t bits[255];
};

Thresholds Find(LevelKind kind) noexcept {
    Thresholds found{};
    for (int k = 1; k <= 255; ++k) {
        std::uint32_t low = 0;  // its byte is below k (0 is 0 for both kinds)
        std::uint32_t high = kOneBits;  // its byte is 255
        while (high - low > 1) {
            const std::uint32_t middle = low + (high - low) / 2;
            (ByteOf(LevelOf(middle), kind) >= k ? high : low) = middle;
        }
        found.bits[k - 1] = high;
    }
    return found;
}

const Thresholds& ThresholdsOf(LevelKind kind) noexcept {
    static const Thresholds colour = Find(LevelKind::Colour);
    static const Thresholds amount = Find(LevelKind::Amount);
    return kind == LevelKind::Colour ? colour : amount;
}

std::uint8_t ByteFor(std::uint32_t bits, const Thresholds& thresholds) noexcept {
    if ((bits & kSignBit) != 0 || bits > kInfinityBits) return 0;  // below 0, or NaN
    if (bits >= kOneBits) return 255;
    const std::uint32_t* end = thresholds.bits + 255;
    return static_cast<std::uint8_t>(std::upper_bound(thresholds.bits, end, bits) - thresholds.bits);
}

}  // namespace

void LevelsToBytes(std::uint8_t* row, std::int32_t width, LevelKind kind) noexcept {
    const Thresholds& thresholds = ThresholdsOf(kind);
    // Byte x is written after the four bytes of level x are read, and no later level starts before it.
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t* level = row + 4 * static_cast<std::size_t>(x);
        const std::uint32_t bits = std::uint32_t{level[0]} << 24 | std::uint32_t{level[1]} << 16 |
                                   std::uint32_t{level[2]} << 8 | level[3];
        row[x] = ByteFor(bits, thresholds);
    }
}

}  // namespace imbrel
