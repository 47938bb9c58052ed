// The composed canvas's values as stored samples, a vector at a time at depths 8 and 16.
#include "compose/composed_samples.h"

#include <cstring>

#include "compose/grid_scale.h"

namespace imbrel {
namespace {

// A sample's level is that of the value it stands for: the level of x on the grid, level / top, is the
// level of x itself, as (level / top) x top lies within level x 2^-52 of the whole number level. So a
// matted value goes to its level without being put on the grid first.
template <class V>
struct StoredLevelKernel {
    ComposedRow row;
    std::uint8_t* out;
    GridLanes<V> grid;
    V one;

    [[gnu::always_inline]] void At(std::int32_t p) const noexcept {
        V x = lanes::Load<V>(row.values + p);
        if (row.matte != nullptr) {
            const V alpha = lanes::Load<V>(row.matte + p);
            x = x * alpha + (one - alpha);
        }
        const V level = grid.Level(x);
        if (row.bitDepth == 8) {
            lanes::StoreBytes(out + p, level);
        } else {
            lanes::StoreWords(out + 2 * static_cast<std::int64_t>(p), level);
        }
    }
};

struct StoredLevels {
    ComposedRow row;
    std::uint8_t* out;

    template <class V>
    [[gnu::always_inline]] StoredLevelKernel<V> Prepare() const noexcept {
        return {row, out, GridLanes<V>(GridOf(row.top)), lanes::Splat<V>(1)};
    }
};

}  // namespace

void ComposedSamples(const ComposedRow& row, std::uint8_t* out, Lanes lanes) noexcept {
    if (row.bitDepth != 32) {
        EachPixel(StoredLevels{row, out}, row.pixels, lanes);
        return;
    }
    const GridLanes<double> grid(GridOf(row.top));
    for (std::int32_t x = 0; x < row.pixels; ++x) {
        double value = row.values[x];
        if (row.matte != nullptr) value = grid.OnGrid(value * row.matte[x] + (1 - row.matte[x]));
        const float level = static_cast<float>(value);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &level, sizeof bits);
        for (int b = 0; b < 4; ++b) out[4 * x + b] = static_cast<std::uint8_t>(bits >> (24 - 8 * b));
    }
}

}  // namespace imbrel
