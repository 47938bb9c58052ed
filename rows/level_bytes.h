// Light levels in 0..1 turned into bytes, through the sRGB transfer curve or as they are, exact to
// the byte without a power per level.
#pragma once

#include <cstdint>

namespace imbrel {

// What a light level means for the byte it becomes.
enum class LevelKind : std::uint8_t {
    Colour,  // a colour: the sRGB transfer curve
    Amount,  // transparency, masks and further channels: scaled as they are
};

// A level v is clamped to 0..1 (NaN as 0); a colour becomes e = 12.92 v up to 0.0031308 and
// 1.055 v^(1/2.4) - 0.055 above it, an amount e = v; the byte is 255 e rounded, halves upward.
// The levels where the byte steps up are found once with the formula itself; a level's byte is
// then the byte at the start of its cell of [0, 1], plus one when it reaches the next step.
class LevelBytes {
public:
    static const LevelBytes& Of(LevelKind kind) noexcept;

    std::uint8_t operator()(double level) const noexcept {
        level = level > 0 ? level : 0;  // NaN fails the test too
        level = level < 1 ? level : 1;
        // A product with a power of two is exact: the cell is the one the level lies in.
        const std::uint8_t low = cellBytes_[static_cast<std::int32_t>(level * kCells)];
        return static_cast<std::uint8_t>(low + (level >= steps_[low] ? 1 : 0));
    }

private:
    explicit LevelBytes(LevelKind kind) noexcept;

    // Cells narrower than the closest two steps (1/3295 apart, on the curve's straight part), so
    // that no cell holds more than one.
    static constexpr std::int32_t kCells = 4096;
    std::uint8_t cellBytes_[kCells + 1];  // the byte of each cell's lowest level; 255 for level 1
    double steps_[256];                   // steps_[k]: the smallest level whose byte is above k
};

}  // namespace imbrel
