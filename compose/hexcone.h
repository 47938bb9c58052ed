// Hue in the hexcone: RGB colours rebuilt from a hue, a max and a min, for hue/saturation.
#pragma once

namespace imbrel {

// The colorize settings as fractions: hue in sixths of a turn (0 up to 6), saturation 0..1,
// lightness -1..1.
struct ColorizeFactors {
    double hue;
    double saturation;
    double lightness;
};

// The RGB colour `rgb` (three values 0..1) with its hue turned by `turn` sixths of a turn, its max
// and min kept, into `out` (three values). Grey stays as it is.
void RotateHue(const double* rgb, double turn, double* out) noexcept;

// The colour rebuilt with the colorize hue and saturation at its own lightness.
void Colorize(const double* rgb, const ColorizeFactors& factors, double* out) noexcept;

}  // namespace imbrel
