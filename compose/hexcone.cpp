// Hue rotation and colorize, per pixel and unrounded: the compositor rounds the result.
#include "compose/hexcone.h"

#include <algorithm>
#include <cmath>

namespace imbrel {
namespace {

// x mod 6 into [0, 6): fmod is exact, and so is taking 6 from x below 12, which is what fmod gives there
// without its call; a tiny negative remainder whose sum with 6 rounds to 6 is 0.
double Mod6(double x) noexcept {
    double r = x > -6 && x < 6 ? x : (x >= 6 && x < 12 ? x - 6 : std::fmod(x, 6.0));
    if (r < 0) r += 6;
    return r >= 6 ? 0 : r;
}

void Set(double* out, double r, double g, double b) noexcept {
    out[0] = r;
    out[1] = g;
    out[2] = b;
}

// The colour of hue h (0 up to 6) with max `hi` and min `lo`, by the sector floor(h).
void FromHexcone(double h, double hi, double lo, double* out) noexcept {
    const int sector = static_cast<int>(h);
    // h mod 2: taking 2 or 4 from h below 6 is exact, as fmod is.
    const double within = h >= 0 && h < 6 ? h - (sector & ~1) : std::fmod(h, 2.0);
    const double mid = lo + (hi - lo) * (1 - std::fabs(within - 1));
    switch (sector) {
        case 0: return Set(out, hi, mid, lo);
        case 1: return Set(out, mid, hi, lo);
        case 2: return Set(out, lo, hi, mid);
        case 3: return Set(out, lo, mid, hi);
        case 4: return Set(out, mid, lo, hi);
        default: return Set(out, hi, lo, mid);
    }
}

}  // namespace

void RotateHue(const double* rgb, double turn, double* out) noexcept {
    const double r = rgb[0];
    const double g = rgb[1];
    const double b = rgb[2];
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx == mn ? 1 : mx - mn;
    double h = 0;
    if (mx == r) {
        h = (g - b) / d;
    } else if (mx == g) {
        h = 2 + (b - r) / d;
    } else {
        h = 4 + (r - g) / d;
    }
    FromHexcone(Mod6(Mod6(h) + turn), mx, mn, out);
}

void Colorize(const double* rgb, const ColorizeFactors& factors, double* out) noexcept {
    const double mx = std::max({rgb[0], rgb[1], rgb[2]});
    const double mn = std::min({rgb[0], rgb[1], rgb[2]});
    const double l = (mx + mn) / 2;
    const double lightness = factors.lightness;
    const double saturation = factors.saturation;
    const double lit = lightness < 0 ? l * (1 + lightness) : l + (1 - l) * lightness;
    const double hi = lit <= 0.5 ? lit * (1 + saturation) : lit + saturation - lit * saturation;
    const double lo = 2 * lit - hi;
    FromHexcone(factors.hue, hi, lo, out);
}

}  // namespace imbrel
