// The document's grid of levels for rows on vectors: a value's level, and level / top without a division.
#pragma once

#include <cstdint>
#include <cstring>

#include "compose/vector_lanes.h"

namespace imbrel {

// level / top = level x hi + level x lo for every whole level from 0 to top (255 or 65535), with the
// division's bits. hi is 1/top with its last 16 bits cleared: 37 significant bits, so level x hi is exact
// below 2^16. hi x top is exact too and within 2^-36 of 1, so 1 - hi x top is, and lo = (1 - hi x top) / top
// holds what hi lacks to a relative 2^-53. The sum is then within (level / top) x 2^-88 of level / top,
// which for 0 < level < top (top odd) lies at least (level / top) x 2^-70 from any point halfway between
// two doubles: both round to the same double. The tests check every level.
struct GridScale {
    double top;
    double hi;
    double lo;
};

inline GridScale GridOf(double top) noexcept {
    double hi = 1 / top;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &hi, sizeof bits);
    bits &= ~std::uint64_t{0xFFFF};
    std::memcpy(&hi, &bits, sizeof hi);
    return {top, hi, (1 - hi * top) / top};
}

// The grid in every lane of V.
template <class V>
struct GridLanes {
    V top;
    V hi;
    V lo;
    V zero;
    V rounder;

    [[gnu::always_inline]] explicit GridLanes(const GridScale& grid) noexcept
        : top(lanes::Splat<V>(grid.top)),
          hi(lanes::Splat<V>(grid.hi)),
          lo(lanes::Splat<V>(grid.lo)),
          zero(lanes::Splat<V>(0)),
          rounder(lanes::Splat<V>(6755399441055744.0)) {}

    // The level nearest to x x top, half to even, within 0..top (NaN: 0), as a whole double: adding and
    // taking away 1.5 x 2^52 rounds a double of magnitude below 2^51 as the default rounding mode does.
    [[gnu::always_inline]] V Level(V x) const noexcept {
        V level = (x * top + rounder) - rounder;
        level = level > zero ? level : zero;
        return level < top ? level : top;
    }
    // level / top of a whole level from 0 to top.
    [[gnu::always_inline]] V Value(V level) const noexcept { return level * hi + level * lo; }
    // x on the grid: the value of its level.
    [[gnu::always_inline]] V OnGrid(V x) const noexcept { return Value(Level(x)); }
};

}  // namespace imbrel
