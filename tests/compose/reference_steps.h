// The three ways a step lays colour onto a canvas pixel, before any rounding.
#pragma once

#include "tests/compose/reference_blend.h"
#include "tests/compose/reference_pixel.h"

namespace composeref {

// What one layer or group lays onto a pixel: straight colour, its alpha αs, its blend, and the fill
// hard mix takes (1 wherever fill went into the alpha).
struct Paint {
    Colour colour{};
    double alpha = 0;
    BlendKind kind = BlendKind::Normal;
    double fill = 1;
};

// The paint over the backdrop. Where αs is 0 the backdrop is returned as it is.
Pixel Over(const Grid& grid, const Pixel& backdrop, const Paint& paint);
// The paint mixed into the colour of a clipping canvas, whose alpha stays as it is.
Pixel Recoloured(const Grid& grid, const Pixel& canvas, const Paint& paint);
// From one pixel toward another by k, premultiplied.
Pixel Interpolated(const Grid& grid, const Pixel& from, const Pixel& to, double k);

}  // namespace composeref
