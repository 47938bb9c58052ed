// The blend modes of layers and groups: their keys, fill folding and the blend function B(Cb, Cs) over a span.
#pragma once

#include <cstdint>

#include "compose/colour_model.h"

namespace imbrel {

enum class BlendMode : std::uint8_t {
    Normal, PassThrough, Multiply, Screen, Darken, Lighten, Difference, Exclusion,
    Subtract, Divide, LinearDodge, LinearBurn, ColorDodge, ColorBurn, HardLight, Overlay, SoftLight, VividLight,
    LinearLight, PinLight, HardMix, DarkerColor, LighterColor, Hue, Saturation, Color, Luminosity
};

// The mode of a record's blend key (its four bytes as a big-endian number): "pass" is PassThrough; "diss" and
// every key not in the table draw as Normal.
BlendMode BlendModeOfKey(std::uint32_t key) noexcept;

// The eight modes whose fill is folded into the source colour rather than its alpha (for layers).
bool FoldsFill(BlendMode mode) noexcept;

// One source colour value with fill f folded in toward the mode's neutral colour. Hard mix takes f in its own
// formula (BlendSpan's `fill`) and every mode that does not fold fill leaves the value as it is.
double FoldFill(BlendMode mode, double fill, double source) noexcept;

// Lum of the model: 0.30 R + 0.59 G + 0.11 B of the first three values (the grey value itself in greyscale;
// in CMYK of the stored C, M, Y).
double Lum(ColourModel model, const double* colour) noexcept;

// B(Cb, Cs) over `pixels` pixels of ColourChannels(model) interleaved values each (straight colour, 0..1), into
// `blended`. `blended` may be the very array `backdrop` or `source` is (each pixel is read whole before it is
// written); a partial overlap is not allowed.
// `fill` is the layer's fill, used only by hard mix: below 1 it gives clamp((Cb + f Cs - f) / (1 - f), 0, 1).
// At fill 1 hard mix compares levels on the grid whose top level is `top` (255 or 65535): with b and s the
// levels nearest to Cb * top and Cs * top, b + s above top gives 1, below it 0, and a tie goes to the
// backdrop's nearer extreme: 1 where Cb >= 1/2 (a Cb of exactly 1/2 gives 1), else 0.
// Greyscale: hue, saturation and colour give Cb, luminosity gives Cs. CMYK: hue, saturation, colour and
// luminosity act on C, M, Y as on R, G, B and take K from the backdrop (luminosity: from the source); darker
// and lighter colour compare Lum of C, M, Y and pick the whole pixel, K included.
void BlendSpan(BlendMode mode, ColourModel model, const double* backdrop, const double* source, double* blended,
               std::int32_t pixels, double fill, double top) noexcept;

}  // namespace imbrel
