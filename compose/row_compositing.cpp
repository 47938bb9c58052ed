// The compositing formulas, computed in double precision and rounded once per step.
#include "compose/row_compositing.h"

#include "compose/adjusted_quads.h"
#include "compose/source_over.h"
#include "compose/vector_lanes.h"

namespace imbrel {
namespace {

// At full fill nothing is folded: the fold would only move the colour by a rounding error.
bool FoldsColour(const Drawing& drawing) noexcept {
    return drawing.layerFill && drawing.fill < 1 && FoldsFill(drawing.mode);
}

// The fill that multiplies the source's alpha, after its opacity: a special mode's layer fill went into its
// colour instead.
double AlphaFill(const Drawing& drawing) noexcept { return FoldsColour(drawing) ? 1.0 : drawing.fill; }

double HardMixFill(const Drawing& drawing) noexcept { return FoldsColour(drawing) ? drawing.fill : 1.0; }

// The source colour as it blends: its fill folded in for the special modes, hard mix aside (its blend
// takes the fill itself).
Planes BlendedSource(const RowFormat& format, const Drawing& drawing, Planes source, std::int32_t pixels,
                     const RowScratch& scratch) noexcept {
    if (!FoldsColour(drawing) || drawing.mode == BlendMode::HardMix) return source;
    for (int c = 0; c < format.colours; ++c) {
        for (std::int32_t p = 0; p < pixels; ++p) scratch.folded[c][p] = FoldFill(drawing.mode, drawing.fill, source[c][p]);
    }
    return scratch.folded;
}

void Interleave(const RowFormat& format, Planes planes, double* values, std::int32_t pixels) noexcept {
    for (int c = 0; c < format.colours; ++c) {
        for (std::int32_t p = 0; p < pixels; ++p) values[p * format.colours + c] = planes[c][p];
    }
}

// B(Cb, Cs): the source itself for normal and pass-through, otherwise the blend function's.
Planes Blend(const RowFormat& format, const Drawing& drawing, Planes backdrop, Planes cs, std::int32_t pixels,
             const RowScratch& scratch) noexcept {
    if (drawing.mode == BlendMode::Normal || drawing.mode == BlendMode::PassThrough) return cs;
    Interleave(format, backdrop, scratch.backdrop, pixels);
    Interleave(format, cs, scratch.source, pixels);
    BlendSpan(drawing.mode, format.model, scratch.backdrop, scratch.source, scratch.blended, pixels,
              HardMixFill(drawing), format.top);
    for (int c = 0; c < format.colours; ++c) {
        for (std::int32_t p = 0; p < pixels; ++p) scratch.blend[c][p] = scratch.blended[p * format.colours + c];
    }
    return scratch.blend;
}

// The adjustments' quads take AVX2, whose blends the compiler keeps as single instructions.
bool AdjustsOnQuads(Lanes lanes) noexcept {
    return (lanes == Lanes::Widest || lanes == Lanes::Four) && HasFourLanes();
}

// The source over the backdrop: every pixel worked out, those the source does not reach kept as they were,
// so that the row runs on vectors.
void DrawPixels(const RowFormat& format, const Drawing& drawing, Planes source, Planes blended, const double* coverage,
                Planes canvas, std::int32_t pixels) noexcept {
    SourceOver({coverage, drawing.opacity, AlphaFill(drawing), source.first, source.stride, blended.first,
                blended.stride, canvas.first, canvas.stride, format.colours, pixels, format.top});
}

// The colour of a pixel drawn onto a canvas whose alpha stays: source and blend mixed by the canvas's alpha.
double AlphaKeptColour(const RowFormat& format, double colour, double cs, double blended, double ac,
                       double as) noexcept {
    const double mix = (1 - ac) * cs + ac * blended;
    return format.Round(colour + (mix - colour) * as);
}

}  // namespace

void DrawOnto(const RowFormat& format, const Drawing& drawing, Planes source, const double* coverage, Planes canvas,
              std::int32_t pixels, const RowScratch& scratch) noexcept {
    const Planes cs = BlendedSource(format, drawing, source, pixels, scratch);
    const Planes blended = Blend(format, drawing, canvas, cs, pixels, scratch);
    DrawPixels(format, drawing, cs, blended, coverage, canvas, pixels);
}

void DrawAlphaKept(const RowFormat& format, const Drawing& drawing, Planes source, const double* coverage,
                   Planes canvas, std::int32_t pixels, const RowScratch& scratch) noexcept {
    const int colours = format.colours;
    const Planes cs = BlendedSource(format, drawing, source, pixels, scratch);
    const Planes blended = Blend(format, drawing, canvas, cs, pixels, scratch);
    const double fill = AlphaFill(drawing);
    double* const alpha = canvas[colours];
    for (std::int32_t p = 0; p < pixels; ++p) {
        const double as = coverage[p] * drawing.opacity * fill;
        const double ac = alpha[p];
        // Where the canvas is transparent its colour cannot be seen, and stays as it was.
        if (as == 0 || ac == 0) continue;
        for (int c = 0; c < colours; ++c) canvas[c][p] = AlphaKeptColour(format, canvas[c][p], cs[c][p], blended[c][p], ac, as);
        alpha[p] = format.Round(ac);
    }
}

void DrawAdjustedNormal(const RowFormat& shared, const Drawing& drawing, const AdjustmentFunction& function,
                        const double* coverage, Planes canvas, std::int32_t pixels, Lanes lanes) noexcept {
    // A copy of its own, which the canvas's stores cannot change, so that its values stay in registers.
    const RowFormat format = shared;
    const int colours = format.colours;
    const bool onGrid = function.OnGrid();
    double* const alpha = canvas[colours];
    std::int32_t p = AdjustsOnQuads(lanes) ? DrawAdjustedQuads(format, drawing, function, coverage, canvas, pixels) : 0;
    std::uint16_t levels[kMostColours];
    double cs[kMostColours];
    for (; p < pixels; ++p) {
        const double as = alpha[p] == 0 ? 0 : coverage[p] * drawing.opacity * drawing.fill;
        if (as == 0) continue;
        for (int c = 0; c < colours; ++c) levels[c] = static_cast<std::uint16_t>(format.Level(canvas[c][p]));
        function.Apply(levels, format.levels, cs);
        for (int c = 0; c < colours; ++c) {
            // Drawn wholly, a colour on the grid is what the formula rounds to.
            canvas[c][p] = as == 1 && onGrid ? cs[c] : AlphaKeptColour(format, canvas[c][p], cs[c], cs[c], alpha[p], as);
        }
        alpha[p] = format.Round(alpha[p]);
    }
}

void AdjustedColour(const RowFormat& format, const AdjustmentFunction& function, Planes canvas, Planes source,
                    std::int32_t pixels, Lanes lanes) noexcept {
    std::int32_t p = AdjustsOnQuads(lanes) ? AdjustedColourQuads(format, function, canvas, source, pixels) : 0;
    std::uint16_t levels[kMostColours];
    double cs[kMostColours];
    for (; p < pixels; ++p) {
        for (int c = 0; c < format.colours; ++c) levels[c] = static_cast<std::uint16_t>(format.Level(canvas[c][p]));
        function.Apply(levels, format.levels, cs);
        for (int c = 0; c < format.colours; ++c) source[c][p] = cs[c];
    }
}

void DrawKnockout(const RowFormat& format, const Drawing& drawing, Planes source, const double* coverage,
                  const Planes* start, Planes canvas, std::int32_t pixels, const RowScratch& scratch) noexcept {
    const int colours = format.colours;
    const Planes cs = BlendedSource(format, drawing, source, pixels, scratch);
    // A transparent start is black and clear: the scratch's blend planes hold it while they are free.
    Planes backdrop = scratch.blend;
    if (start != nullptr) {
        backdrop = *start;
    } else {
        for (int c = 0; c <= colours; ++c) {
            for (std::int32_t p = 0; p < pixels; ++p) backdrop[c][p] = 0;
        }
    }
    Interleave(format, backdrop, scratch.backdrop, pixels);
    Interleave(format, cs, scratch.source, pixels);
    BlendSpan(drawing.mode, format.model, scratch.backdrop, scratch.source, scratch.blended, pixels,
              HardMixFill(drawing), format.top);
    const double as = drawing.opacity * AlphaFill(drawing);
    double* const alpha = canvas[colours];
    for (std::int32_t p = 0; p < pixels; ++p) {
        const double a = coverage[p];
        if (a == 0) continue;
        const double aStart = backdrop[colours][p];
        const double aDrawn = as + aStart * (1 - as);
        const double ac = alpha[p];
        const double ar = ac + (aDrawn - ac) * a;
        for (int c = 0; c < colours; ++c) {
            const std::int32_t i = p * colours + c;
            const double drawn = aDrawn == 0 ? 0
                                             : (as * (1 - aStart) * cs[c][p] + as * aStart * scratch.blended[i] +
                                                (1 - as) * aStart * scratch.backdrop[i]) / aDrawn;
            const double pc = canvas[c][p] * ac;
            const double pr = pc + (drawn * aDrawn - pc) * a;
            canvas[c][p] = format.Round(ar == 0 ? 0 : pr / ar);
        }
        alpha[p] = format.Round(ar);
    }
}

void Ease(const RowFormat& format, Planes before, Planes after, const double* k, std::int32_t pixels) noexcept {
    const int colours = format.colours;
    for (std::int32_t p = 0; p < pixels; ++p) {
        const double kk = k[p];
        if (kk == 1) continue;
        if (kk == 0) {
            for (int c = 0; c <= colours; ++c) after[c][p] = before[c][p];
            continue;
        }
        const double alphaBefore = before[colours][p];
        const double alphaAfter = after[colours][p];
        const double alpha = alphaBefore + (alphaAfter - alphaBefore) * kk;
        for (int c = 0; c < colours; ++c) {
            const double p0 = before[c][p] * alphaBefore;
            const double p1 = after[c][p] * alphaAfter;
            const double pr = p0 + (p1 - p0) * kk;
            after[c][p] = format.Round(alpha == 0 ? 0 : pr / alpha);
        }
        after[colours][p] = format.Round(alpha);
    }
}

void PassThroughColour(const RowFormat& format, Planes before, Planes after, const double* cover,
                       std::int32_t pixels) noexcept {
    const int colours = format.colours;
    for (std::int32_t p = 0; p < pixels; ++p) {
        const double cov = cover[p];
        for (int c = 0; c < colours; ++c) {
            double own = 0;
            if (cov != 0) {
                own = (after[c][p] * after[colours][p] - before[c][p] * before[colours][p] * (1 - cov)) / cov;
                own = own < 0 ? 0 : (own > 1 ? 1 : own);
            }
            after[c][p] = own;
        }
        after[colours][p] = cov;
    }
}

}  // namespace imbrel
