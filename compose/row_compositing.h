// What the compositor's steps do to one row of its canvases, pixel by pixel.
#pragma once

#include <cstdint>

#include "compose/adjustment_tables.h"
#include "compose/blend_modes.h"
#include "compose/source_over.h"

namespace imbrel {

// A canvas pixel is its straight colour values and then its alpha, 0..1, on the document's grid but
// where a step leaves a value unrounded (a clipping canvas's alpha, a pass-through base's own colour).
struct RowFormat {
    ColourModel model;
    int colours;            // ColourChannels(model)
    double top;             // the grid's top level: 255, or 65535 at depths 16 and 32
    const double* levels;   // level / top for every level 0 to top

    // The level of x (0 to 1), rounded half to even.
    std::int32_t Level(double x) const noexcept {
        // Adding and taking away 1.5 x 2^52 rounds a double of magnitude below 2^51 to a whole number, half
        // to even, as the default rounding mode does: std::nearbyint without a library call.
        constexpr double kRounder = 6755399441055744.0;
        const auto level = static_cast<std::int32_t>((x * top + kRounder) - kRounder);
        const auto most = static_cast<std::int32_t>(top);
        return level < 0 ? 0 : (level > most ? most : level);
    }
    // x on the grid: its level over top.
    double Round(double x) const noexcept { return levels[Level(x)]; }
};

// One row of values per channel: a canvas row (the colours, then the alpha) or a row of colours, each
// channel `stride` values after the one before.
struct Planes {
    double* first;
    std::int64_t stride;

    double* operator[](int channel) const noexcept { return first + channel * stride; }
    // The same channels from column x on.
    Planes From(std::int32_t x) const noexcept { return {first + x, stride}; }
};

// Scratch rows a worker keeps for the steps, each of a row's pixels: colours x pixels values for the
// backdrop's colour, the source colour and their blend as the blend functions take them (interleaved),
// and the blend and a folded source colour as planes.
struct RowScratch {
    double* backdrop;
    double* source;
    double* blended;
    Planes blend;
    Planes folded;
};

// How one layer or group draws: its mode, its opacity and fill (0..1), and whether its fill folds into
// its colour (a layer in one of the special modes) or multiplies its alpha.
struct Drawing {
    BlendMode mode;
    double opacity;
    double fill;
    bool layerFill;  // the special modes fold the fill of a layer, never that of a group or base
};

// Draws `pixels` pixels of source colour (planes) with coverage `coverage` onto the canvas row, and rounds
// what it draws.
void DrawOnto(const RowFormat& format, const Drawing& drawing, Planes source, const double* coverage, Planes canvas,
              std::int32_t pixels, const RowScratch& scratch) noexcept;

// The same onto a clipping canvas, whose alpha stays as it is (and is rounded with the colour).
void DrawAlphaKept(const RowFormat& format, const Drawing& drawing, Planes source, const double* coverage,
                   Planes canvas, std::int32_t pixels, const RowScratch& scratch) noexcept;

// The canvas's colour through an adjustment's function, Cs = f(Cb), its levels on the grid the function's
// backdrop, into the planes `source`. The same bits whatever the lanes.
void AdjustedColour(const RowFormat& format, const AdjustmentFunction& function, Planes canvas, Planes source,
                    std::int32_t pixels, Lanes lanes = Lanes::Widest) noexcept;

// The same drawn back in normal or pass-through mode onto the canvas row it was made from, as DrawAlphaKept
// draws it, in one pass: where the canvas or the coverage is 0 the pixel stays as it is.
void DrawAdjustedNormal(const RowFormat& format, const Drawing& drawing, const AdjustmentFunction& function,
                        const double* coverage, Planes canvas, std::int32_t pixels,
                        Lanes lanes = Lanes::Widest) noexcept;

// A layer with knockout: drawn onto `start` (a canvas row, or none for transparent) as if it covered it
// wholly, then the canvas eased toward that by its coverage.
void DrawKnockout(const RowFormat& format, const Drawing& drawing, Planes source, const double* coverage,
                  const Planes* start, Planes canvas, std::int32_t pixels, const RowScratch& scratch) noexcept;

// `after` eased toward `before` where k (per pixel) is below 1, premultiplied, and rounded: the canvas
// after a pass-through group becomes `after` itself where k is 1 and `before` where k is 0.
void Ease(const RowFormat& format, Planes before, Planes after, const double* k, std::int32_t pixels) noexcept;

// A pass-through clipping base's own colour, from the canvases before and after the group and the
// group's coverage `cover`: written into `after` as the clipping canvas (that colour, alpha `cover`).
void PassThroughColour(const RowFormat& format, Planes before, Planes after, const double* cover,
                       std::int32_t pixels) noexcept;

}  // namespace imbrel
