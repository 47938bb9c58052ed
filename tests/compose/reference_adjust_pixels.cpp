// Invert, posterize and threshold: adjustments worked out on the integer levels themselves.
#include <algorithm>
#include <cstdint>

#include "tests/compose/reference_adjust_kinds.h"
#include "tests/compose/reference_fields.h"

namespace composeref {
namespace {

// The luminance of the backdrop's levels on the 0..255 scale, and whether it reaches threshold t.
bool ReachesThreshold(const Grid& grid, const Colour& backdrop, std::uint16_t t) {
    if (grid.model == ColourModel::Grey) {
        const double l = NearestLevel(grid, backdrop[0]) * 255.0 / grid.top;
        return l >= t - 1e-9;
    }
    const std::uint32_t r = NearestLevel(grid, backdrop[0]);
    const std::uint32_t g = NearestLevel(grid, backdrop[1]);
    const std::uint32_t b = NearestLevel(grid, backdrop[2]);
    if (grid.top == 255) return (30 * r + 59 * g + 11 * b + 50) / 100 >= t;
    const double l = (0.30 * r + 0.59 * g + 0.11 * b) * 255 / 65535;
    return l >= t - 1e-9;
}

}  // namespace

Adjustment InvertAdjustment(const Grid& grid) {
    return {{}, TablesFunction(grid, {}, TableOf(grid, [&grid](std::uint32_t level) { return grid.top - level; }))};
}

Adjustment PosterizeAdjustment(const Grid& grid, const docwriter::Bytes& data) {
    FieldReader in(data);
    const std::uint64_t n = std::clamp<std::uint16_t>(in.U16(), 2, 255);
    if (!in.Ok()) return Malformed();
    const auto top = static_cast<std::uint64_t>(grid.top);
    // Both steps are floors, the output levels included.
    const LevelTable table = TableOf(grid, [n, top](std::uint32_t level) {
        const std::uint64_t k = level * n / (top + 1);
        return static_cast<double>(k * top / (n - 1));
    });
    return {{}, TablesFunction(grid, {}, table)};
}

Adjustment ThresholdAdjustment(const Grid& grid, const docwriter::Bytes& data) {
    // No luminance of the stored CMYK values is known to fit.
    if (grid.model == ColourModel::Cmyk) return PassedOver("adjustment-threshold-cmyk");
    FieldReader in(data);
    const std::uint16_t t = in.U16();
    if (!in.Ok()) return Malformed();
    return {{}, [grid, t](const Colour& backdrop) {
                const double level = ReachesThreshold(grid, backdrop, t) ? 1 : 0;
                Colour result{};
                for (int c = 0; c < grid.colours; ++c) result[c] = level;
                return result;
            }};
}

}  // namespace composeref
