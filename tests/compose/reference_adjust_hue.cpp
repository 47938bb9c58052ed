// Hue/saturation: the master hue rotated in the hexcone, or every pixel colorized, in RGB only.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "tests/compose/reference_adjust_kinds.h"
#include "tests/compose/reference_fields.h"

namespace composeref {
namespace {

constexpr std::size_t kRanges = 6;
constexpr std::uint64_t kBreakPointBytes = 8;

struct HueSaturationLightness {
    std::int16_t hue = 0;
    std::int16_t saturation = 0;
    std::int16_t lightness = 0;

    bool Zero() const { return hue == 0 && saturation == 0 && lightness == 0; }
};

HueSaturationLightness ReadTriple(FieldReader& in) {
    HueSaturationLightness triple;
    triple.hue = in.I16();
    triple.saturation = in.I16();
    triple.lightness = in.I16();
    return triple;
}

struct HueSettings {
    bool colorize = false;
    HueSaturationLightness colorized;
    HueSaturationLightness master;
    std::array<HueSaturationLightness, kRanges> ranges;
};

// x taken into 0 .. 6, 6 itself excluded.
double Sextant(double x) {
    double r = std::fmod(x, 6.0);
    if (r < 0) r += 6;
    return r >= 6 ? r - 6 : r;
}

// The colour of hexcone hue h (0 .. 6) whose largest channel is mx and smallest mn.
Colour FromHexcone(double h, double mx, double mn) {
    const double mid = mn + (mx - mn) * (1 - std::abs(std::fmod(h, 2.0) - 1));
    switch (static_cast<int>(std::floor(h))) {
        case 0: return {mx, mid, mn, 0};
        case 1: return {mid, mx, mn, 0};
        case 2: return {mn, mx, mid, 0};
        case 3: return {mn, mid, mx, 0};
        case 4: return {mid, mn, mx, 0};
        default: return {mx, mn, mid, 0};
    }
}

// The backdrop at its nearest levels, as values again.
Colour AtLevels(const Grid& grid, const Colour& backdrop) {
    Colour colour{};
    for (int c = 0; c < grid.colours; ++c) colour[c] = NearestLevel(grid, backdrop[c]) / grid.top;
    return colour;
}

// Each pixel's hue turned by `degrees`, its largest and smallest channels kept; greys stay as they are.
AdjustmentFunction Rotation(const Grid& grid, double degrees) {
    return [grid, degrees](const Colour& backdrop) {
        const Colour colour = AtLevels(grid, backdrop);
        const double r = colour[0];
        const double g = colour[1];
        const double b = colour[2];
        const double mx = std::max({r, g, b});
        const double mn = std::min({r, g, b});
        if (mx == mn) return colour;
        const double d = mx - mn;
        double h = 0;
        if (mx == r) {
            h = (g - b) / d;
        } else if (mx == g) {
            h = 2 + (b - r) / d;
        } else {
            h = 4 + (r - g) / d;
        }
        return FromHexcone(Sextant(Sextant(h) + degrees / 60), mx, mn);
    };
}

// Every pixel rebuilt with the colorize hue and saturation at its own lightness moved by the
// colorize lightness; saturation is taken into 0..100 and lightness into -100..100, where the
// channels stay in 0..1.
AdjustmentFunction Colorized(const Grid& grid, const HueSaturationLightness& settings) {
    const double hue = ((settings.hue % 360 + 360) % 360) / 60.0;
    const double s = std::clamp<std::int16_t>(settings.saturation, 0, 100) / 100.0;
    const double l = std::clamp<std::int16_t>(settings.lightness, -100, 100) / 100.0;
    return [grid, hue, s, l](const Colour& backdrop) {
        const Colour colour = AtLevels(grid, backdrop);
        const double mx = std::max({colour[0], colour[1], colour[2]});
        const double mn = std::min({colour[0], colour[1], colour[2]});
        const double own = (mx + mn) / 2;
        const double lightness = l < 0 ? own * (1 + l) : own + (1 - own) * l;
        const double high = lightness <= 0.5 ? lightness * (1 + s) : lightness + s - lightness * s;
        const double low = 2 * lightness - high;
        return FromHexcone(hue, high, low);
    };
}

}  // namespace

Adjustment HueAdjustment(const Grid& grid, const docwriter::Bytes& data) {
    if (grid.model != ColourModel::Rgb) return PassedOver("adjustment-hue-notrgb");
    FieldReader in(data);
    const std::uint16_t version = in.U16();
    if (!in.Ok()) return Malformed();
    if (version != 2) return PassedOver("adjustment-hue-version");
    HueSettings settings;
    settings.colorize = in.U8() != 0;
    in.U8();
    settings.colorized = ReadTriple(in);
    settings.master = ReadTriple(in);
    for (HueSaturationLightness& range : settings.ranges) {
        in.Skip(kBreakPointBytes);
        range = ReadTriple(in);
    }
    if (!in.Ok()) return Malformed();

    if (settings.colorize) {
        return {{{}, AdjustmentStatus::Approximate, "adjustment-hue-colorize"}, Colorized(grid, settings.colorized)};
    }
    const auto nonZero = [](const HueSaturationLightness& range) { return !range.Zero(); };
    if (std::any_of(settings.ranges.begin(), settings.ranges.end(), nonZero)) {
        return PassedOver("adjustment-hue-ranges");
    }
    if (settings.master.saturation != 0 || settings.master.lightness != 0) {
        return PassedOver("adjustment-hue-master-sl");
    }
    return {{}, Rotation(grid, settings.master.hue)};
}

}  // namespace composeref
