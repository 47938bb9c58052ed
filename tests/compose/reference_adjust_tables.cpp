// Tables over the document's levels, and the outcomes every kind of adjustment shares.
#include "tests/compose/reference_adjust_kinds.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace composeref {

Adjustment PassedOver(std::string caseName) {
    // The key stays empty here; AdjustmentOf fills it in afterwards.
    return {{{}, AdjustmentStatus::PassedOver, std::move(caseName)}, {}};
}

Adjustment Malformed() { return PassedOver("adjustment-malformed"); }

std::uint16_t NearestLevel(const Grid& grid, double value) {
    // Halves go to the even level in the default rounding mode: 0.5 with a top of 255 is 127.5,
    // giving 128. The value must lie in 0..1, as TablesFunction indexes its tables with the result
    // unchecked.
    return static_cast<std::uint16_t>(std::nearbyint(value * grid.top));
}

LevelTable TableOf(const Grid& grid, const std::function<double(std::uint32_t level)>& entry) {
    const auto top = static_cast<std::uint32_t>(grid.top);
    LevelTable table(top + 1);
    for (std::uint32_t level = 0; level <= top; ++level) {
        const double value = entry(level);
        // Negated so that NaN, which fails both comparisons, throws as well.
        if (!(value >= 0 && value <= grid.top)) throw std::logic_error("composeref: a table entry left the levels");
        // The cast drops any fraction, so an entry that needs rounding must round itself first.
        table[level] = static_cast<std::uint16_t>(value);
    }
    return table;
}

double ScaleInput(const Grid& grid, std::uint32_t level) { return level * 255.0 / grid.top; }

AdjustmentFunction TablesFunction(const Grid& grid, std::vector<LevelTable> perChannel, LevelTable all) {
    // Held by value, because the returned function outlives this call's arguments.
    return [grid, perChannel = std::move(perChannel), all = std::move(all)](const Colour& backdrop) {
        Colour result{};
        for (int c = 0; c < grid.colours; ++c) {
            std::uint16_t level = NearestLevel(grid, backdrop[c]);
            const auto channel = static_cast<std::size_t>(c);
            if (channel < perChannel.size() && !perChannel[channel].empty()) level = perChannel[channel][level];
            // Looked up with the whole level the channel's table gave, so order matters: 22 made
            // 13 above reads all[13].
            if (!all.empty()) level = all[level];
            result[c] = level / grid.top;
        }
        return result;
    };
}

}  // namespace composeref
