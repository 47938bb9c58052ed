// SetLum, SetSat and ClipColor on three values, written as the textbook forms read.
#include "compose/colour_blends.h"

#include <algorithm>
#include <utility>

#include "compose/blend_modes.h"

namespace imbrel {
namespace {

// Blends by copying one input into `blended` and reworking it in place: saturation first, where it
// comes from the other colour, then Lum. That order matters, as SetSat drops the smallest value to
// 0 and loses the Lum, which SetLum then sets by an equal shift of the three values. SetLum ends
// in ClipColor, which pulls values outside 0..1 back toward the Lum.
double LumOf(const double* colour) noexcept { return Lum(ColourModel::Rgb, colour); }

double SatOf(const double* colour) noexcept {
    return std::max({colour[0], colour[1], colour[2]}) - std::min({colour[0], colour[1], colour[2]});
}

// A colour whose values all equal its Lum (up to rounding) has nothing to scale: there the textbook's
// division would be 0 / 0, so the values stay as they are.
void ClipColor(double* colour) noexcept {
    const double l = LumOf(colour);
    const double n = std::min({colour[0], colour[1], colour[2]});
    const double x = std::max({colour[0], colour[1], colour[2]});
    // With l = 0.3 and n = -0.1 the lowest value becomes 0.3 + (-0.4 x 0.3) / 0.4 = 0; the others
    // close in on l by the same ratio, 0.75.
    if (n < 0 && l - n > 0) {
        for (int i = 0; i < 3; ++i) colour[i] = l + (((colour[i] - l) * l) / (l - n));
    }
    if (x > 1 && x - l > 0) {
        for (int i = 0; i < 3; ++i) colour[i] = l + (((colour[i] - l) * (1 - l)) / (x - l));
    }
}

void SetLum(double* colour, double lum) noexcept {
    const double d = lum - LumOf(colour);
    for (int i = 0; i < 3; ++i) colour[i] = colour[i] + d;
    ClipColor(colour);
}

void SetSat(double* colour, double sat) noexcept {
    int max = 0;
    int mid = 1;
    int min = 2;
    // Three compare-and-swaps order the indices, so each value stays in its own channel.
    if (colour[max] < colour[mid]) std::swap(max, mid);
    if (colour[mid] < colour[min]) std::swap(mid, min);
    if (colour[max] < colour[mid]) std::swap(max, mid);
    if (colour[max] > colour[min]) {
        // Worked out before max and min are overwritten: (0.2, 0.6, 0.4) with sat 0.5 gives mid
        // 0.2 x 0.5 / 0.4 = 0.25, so (0, 0.5, 0.25).
        colour[mid] = (((colour[mid] - colour[min]) * sat) / (colour[max] - colour[min]));
        colour[max] = sat;
    } else {
        colour[mid] = colour[max] = 0;
    }
    colour[min] = 0;
}

void Copy3(const double* from, double* to) noexcept { std::copy(from, from + 3, to); }

}  // namespace

void HueOfRgb(const double* backdrop, const double* source, double* blended) noexcept {
    Copy3(source, blended);
    SetSat(blended, SatOf(backdrop));
    SetLum(blended, LumOf(backdrop));
}

// A grey backdrop has no spread to scale, so it stays grey whatever the source's saturation.
void SaturationOfRgb(const double* backdrop, const double* source, double* blended) noexcept {
    Copy3(backdrop, blended);
    SetSat(blended, SatOf(source));
    SetLum(blended, LumOf(backdrop));
}

void ColorOfRgb(const double* backdrop, const double* source, double* blended) noexcept {
    Copy3(source, blended);
    SetLum(blended, LumOf(backdrop));
}

void LuminosityOfRgb(const double* backdrop, const double* source, double* blended) noexcept {
    Copy3(backdrop, blended);
    SetLum(blended, LumOf(source));
}

}  // namespace imbrel
