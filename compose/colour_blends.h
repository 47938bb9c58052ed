// Hue, saturation, colour and luminosity of one RGB pixel, by SetLum, SetSat and ClipColor.
#pragma once

namespace imbrel {

// Each takes the backdrop's and the source's three values and writes three into `blended`, which is neither.
void HueOfRgb(const double* backdrop, const double* source, double* blended) noexcept;
void SaturationOfRgb(const double* backdrop, const double* source, double* blended) noexcept;
void ColorOfRgb(const double* backdrop, const double* source, double* blended) noexcept;
void LuminosityOfRgb(const double* backdrop, const double* source, double* blended) noexcept;

}  // namespace imbrel
