// The blend functions written out one by one, each formula in the order of its terms.
#include "tests/compose/reference_blend.h"

#include <algorithm>
#include <cmath>

namespace composeref {
namespace {

struct KeyKind {
    std::string_view key;
    BlendKind kind;
};

constexpr KeyKind kKeys[] = {
    {"norm", BlendKind::Normal}, {"pass", BlendKind::PassThrough}, {"mul ", BlendKind::Multiply},
    {"scrn", BlendKind::Screen}, {"dark", BlendKind::Darken}, {"lite", BlendKind::Lighten},
    {"diff", BlendKind::Difference}, {"smud", BlendKind::Exclusion}, {"fsub", BlendKind::Subtract},
    {"fdiv", BlendKind::Divide}, {"lddg", BlendKind::LinearDodge}, {"lbrn", BlendKind::LinearBurn},
    {"div ", BlendKind::ColourDodge}, {"idiv", BlendKind::ColourBurn}, {"hLit", BlendKind::HardLight},
    {"over", BlendKind::Overlay}, {"sLit", BlendKind::SoftLight}, {"vLit", BlendKind::VividLight},
    {"lLit", BlendKind::LinearLight}, {"pLit", BlendKind::PinLight}, {"hMix", BlendKind::HardMix},
    {"dkCl", BlendKind::DarkerColour}, {"lgCl", BlendKind::LighterColour}, {"hue ", BlendKind::Hue},
    {"sat ", BlendKind::Saturation}, {"colr", BlendKind::HueAndSaturation}, {"lum ", BlendKind::Luminosity},
};

double ColourDodge(double cb, double cs) {
    if (cb == 0) return 0;
    if (cs == 1) return 1;
    return std::min(1.0, cb / (1 - cs));
}

double ColourBurn(double cb, double cs) {
    if (cb == 1) return 1;
    if (cs == 0) return 0;
    return 1 - std::min(1.0, (1 - cb) / cs);
}

double HardLight(double cb, double cs) { return cs <= 0.5 ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb); }

double SoftLight(double cb, double cs) {
    if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

// The source's extremes come before the backdrop's: 2 Cs = 0 is 0 even over 1, 2 Cs - 1 = 1 is 1
// even over 0.
double VividLight(double cb, double cs) {
    if (cs <= 0.5) {
        const double doubled = 2 * cs;
        return doubled == 0 ? 0 : ColourBurn(cb, doubled);
    }
    const double shifted = 2 * cs - 1;
    return shifted == 1 ? 1 : ColourDodge(cb, shifted);
}

// The comparison is made on levels of the grid, where a tie (b + s = M) is exact; on a tie the
// backdrop's level decides, 1 above half the top level (M is odd, so half is never a level).
double HardMix(double cb, double cs, double fill, double top) {
    if (fill < 1) return std::clamp((cb + fill * cs - fill) / (1 - fill), 0.0, 1.0);
    const double b = std::nearbyint(cb * top);
    const double s = std::nearbyint(cs * top);
    if (b + s > top) return 1;
    if (b + s < top) return 0;
    return 2 * b > top ? 1 : 0;
}

double Separable(BlendKind kind, double cb, double cs, double fill, double top) {
    switch (kind) {
        case BlendKind::Multiply: return cb * cs;
        case BlendKind::Screen: return cb + cs - cb * cs;
        case BlendKind::Darken: return std::min(cb, cs);
        case BlendKind::Lighten: return std::max(cb, cs);
        case BlendKind::Difference: return std::abs(cb - cs);
        case BlendKind::Exclusion: return cb + cs - 2 * cb * cs;
        case BlendKind::Subtract: return std::max(0.0, cb - cs);
        case BlendKind::Divide:
            if (cb == 0) return 0;
            if (cs == 0) return 1;
            return std::min(1.0, cb / cs);
        case BlendKind::LinearDodge: return std::min(1.0, cb + cs);
        case BlendKind::LinearBurn: return std::max(0.0, cb + cs - 1);
        case BlendKind::ColourDodge: return ColourDodge(cb, cs);
        case BlendKind::ColourBurn: return ColourBurn(cb, cs);
        case BlendKind::HardLight: return HardLight(cb, cs);
        case BlendKind::Overlay: return HardLight(cs, cb);
        case BlendKind::SoftLight: return SoftLight(cb, cs);
        case BlendKind::VividLight: return VividLight(cb, cs);
        case BlendKind::LinearLight: return std::clamp(cb + 2 * cs - 1, 0.0, 1.0);
        case BlendKind::PinLight: return cs <= 0.5 ? std::min(cb, 2 * cs) : std::max(cb, 2 * cs - 1);
        case BlendKind::HardMix: return HardMix(cb, cs, fill, top);
        default: return cs;  // normal and pass-through
    }
}

// The non-separable modes on three values: R, G, B, or the stored C, M, Y.
using Three = std::array<double, 3>;

double Lum3(const Three& c) { return 0.30 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

double Sat3(const Three& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

// Where every value is the same there is nothing to scale toward Lum, and the division would be by 0.
Three ClipColour(Three c) {
    const double l = Lum3(c);
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    if (n < 0 && l > n) {
        for (double& v : c) v = l + (v - l) * l / (l - n);
    }
    if (x > 1 && x > l) {
        for (double& v : c) v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

Three SetLum(Three c, double l) {
    const double d = l - Lum3(c);
    for (double& v : c) v = v + d;
    return ClipColour(c);
}

// Every value equal to the largest becomes s and every one equal to the smallest 0, so that values
// that tie are treated alike whichever of them a sort would call the middle one.
Three SetSat(const Three& c, double s) {
    const double largest = std::max({c[0], c[1], c[2]});
    const double smallest = std::min({c[0], c[1], c[2]});
    Three result{};
    if (largest <= smallest) return result;
    for (int i = 0; i < 3; ++i) {
        if (c[i] == largest) {
            result[i] = s;
        } else if (c[i] != smallest) {
            result[i] = (c[i] - smallest) * s / (largest - smallest);
        }
    }
    return result;
}

Three FirstThree(const Colour& colour) { return {colour[0], colour[1], colour[2]}; }

Colour NonSeparable(const Grid& grid, BlendKind kind, const Colour& cb, const Colour& cs) {
    if (kind == BlendKind::DarkerColour) return Lum(grid, cs) < Lum(grid, cb) ? cs : cb;
    if (kind == BlendKind::LighterColour) return Lum(grid, cs) > Lum(grid, cb) ? cs : cb;
    // A grey has no hue and no saturation: only luminosity takes anything from the source.
    if (grid.model == ColourModel::Grey) return kind == BlendKind::Luminosity ? cs : cb;
    const Three b = FirstThree(cb);
    const Three s = FirstThree(cs);
    Three mixed{};
    switch (kind) {
        case BlendKind::Hue: mixed = SetLum(SetSat(s, Sat3(b)), Lum3(b)); break;
        case BlendKind::Saturation: mixed = SetLum(SetSat(b, Sat3(s)), Lum3(b)); break;
        case BlendKind::HueAndSaturation: mixed = SetLum(s, Lum3(b)); break;
        default: mixed = SetLum(b, Lum3(s)); break;  // luminosity
    }
    // Black stays the backdrop's, but luminosity takes the source's.
    Colour result = kind == BlendKind::Luminosity ? cs : cb;
    for (int i = 0; i < 3; ++i) result[i] = mixed[i];
    return result;
}

}  // namespace

BlendKind KindOfKey(std::string_view key) {
    for (const KeyKind& entry : kKeys) {
        if (entry.key == key) return entry.kind;
    }
    return BlendKind::Normal;
}

bool FoldsFill(BlendKind kind) {
    switch (kind) {
        case BlendKind::ColourBurn:
        case BlendKind::LinearBurn:
        case BlendKind::ColourDodge:
        case BlendKind::LinearDodge:
        case BlendKind::VividLight:
        case BlendKind::LinearLight:
        case BlendKind::HardMix:
        case BlendKind::Difference:
            return true;
        default:
            return false;
    }
}

// At fill 1 the colour stays exactly as stored (the fold toward one half would move it by a rounding).
Colour FoldedSource(const Grid& grid, BlendKind kind, double fill, const Colour& source) {
    if (fill == 1) return source;
    Colour folded = source;
    for (int c = 0; c < grid.colours; ++c) {
        const double cs = source[c];
        switch (kind) {
            case BlendKind::LinearDodge:
            case BlendKind::ColourDodge:
            case BlendKind::Difference:
                folded[c] = cs * fill;
                break;
            case BlendKind::ColourBurn:
            case BlendKind::LinearBurn:
                folded[c] = cs * fill + (1 - fill);
                break;
            case BlendKind::VividLight:
            case BlendKind::LinearLight:
                folded[c] = 0.5 + (cs - 0.5) * fill;
                break;
            default:
                break;
        }
    }
    return folded;
}

double Lum(const Grid& grid, const Colour& colour) {
    return grid.model == ColourModel::Grey ? colour[0] : Lum3(FirstThree(colour));
}

Colour Blend(const Grid& grid, BlendKind kind, const Colour& backdrop, const Colour& source, double fill) {
    switch (kind) {
        case BlendKind::DarkerColour:
        case BlendKind::LighterColour:
        case BlendKind::Hue:
        case BlendKind::Saturation:
        case BlendKind::HueAndSaturation:
        case BlendKind::Luminosity:
            return NonSeparable(grid, kind, backdrop, source);
        default:
            break;
    }
    Colour blended{};
    for (int c = 0; c < grid.colours; ++c) {
        blended[c] = Separable(kind, backdrop[c], source[c], fill, grid.top);
    }
    return blended;
}

}  // namespace composeref
