// The blend functions B(Cb, Cs) of the reference compositor, one per blend key, and the fill that
// some of them fold into the source colour.
#pragma once

#include <cstdint>
#include <string_view>

#include "tests/compose/reference_pixel.h"

namespace composeref {

enum class BlendKind : std::uint8_t {
    Normal, PassThrough, Multiply, Screen, Darken, Lighten, Difference, Exclusion, Subtract, Divide, LinearDodge,
    LinearBurn, ColourDodge, ColourBurn, HardLight, Overlay, SoftLight, VividLight, LinearLight, PinLight, HardMix,
    DarkerColour, LighterColour, Hue, Saturation, HueAndSaturation, Luminosity
};

// "pass" is PassThrough; "diss" and every key not in the table draw as Normal.
BlendKind KindOfKey(std::string_view key);

// The modes whose fill goes into the source colour, not into its alpha (for layers).
bool FoldsFill(BlendKind kind);
// The source colour with fill folded in toward the mode's neutral colour; hard mix keeps it, its
// blend takes the fill instead.
Colour FoldedSource(const Grid& grid, BlendKind kind, double fill, const Colour& source);

// Lum of a colour: the grey value, or 0.30, 0.59 and 0.11 of the first three channels (CMYK: as stored).
double Lum(const Grid& grid, const Colour& colour);

// B(Cb, Cs) for every colour channel. `fill` is used by hard mix alone: below 1 it has its own formula.
Colour Blend(const Grid& grid, BlendKind kind, const Colour& backdrop, const Colour& source, double fill);

}  // namespace composeref
