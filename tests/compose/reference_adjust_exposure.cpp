// Exposure: a power of the levels as linear light, scaled by stops, offset, given a gamma, and back.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tests/compose/reference_adjust_kinds.h"
#include "tests/compose/reference_fields.h"

namespace composeref {

Adjustment ExposureAdjustment(const Grid& grid, const docwriter::Bytes& data) {
    if (grid.model == ColourModel::Cmyk) return PassedOver("adjustment-exposure-cmyk");
    FieldReader in(data);
    in.U16();  // the version, which changes nothing known
    const double e = in.F32();
    const double o = in.F32();
    const double gamma = in.F32();
    if (!in.Ok() || !std::isfinite(e) || !std::isfinite(o) || !std::isfinite(gamma)) return Malformed();
    // Pure powers, not the standard transfer curve of RGB.
    const double g = grid.model == ColourModel::Grey ? 1.75 : 2.2;
    const double clampedGamma = std::clamp(gamma, 0.01, 9.99);
    const LevelTable table = TableOf(grid, [&](std::uint32_t level) {
        const double v = level / grid.top;
        const double lin = std::pow(v, g);
        const double z = std::pow(std::clamp(lin * std::pow(2.0, e) + o, 0.0, 1.0), 1 / clampedGamma);
        return std::nearbyint(std::pow(z, 1 / g) * grid.top);
    });
    return {{}, TablesFunction(grid, {}, table)};
}

}  // namespace composeref
