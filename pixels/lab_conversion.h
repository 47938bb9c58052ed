// Lab colours, placed as their stored values, turned into sRGB bytes pixel by pixel.
#pragma once

#include "pixels/placement.h"

namespace imbrel {

// Every pixel of the frame's rows gets in its first three bytes the sRGB colour of its stored L*,
// a*, b*: 8-bit values taken from those same three bytes, or 16-bit ones from the frame's staged
// values when it has them. The colours are CIE L*a*b* relative to the D50 white, rendered to sRGB
// relative colorimetric; the pixels' other bytes are left as they are.
void ConvertLabRows(const PixelFrame& frame) noexcept;

}  // namespace imbrel
