// The compositing formulas, computed in double precision and rounded once per step.
#include "compose/row_compositing.h"

namespace imbrel {
namespace {

// At full fill nothing is folded: the fold would only move the colour by a rounding error.
bool FoldsColour(const Drawing& drawing) noexcept {
    return drawing.layerFill && drawing.fill < 1 && FoldsFill(drawing.mode);
}

// The source's alpha factor: a special mode's layer fill went into its colour instead.
double AlphaFactor(const Drawing& drawing) noexcept {
    return FoldsColour(drawing) ? drawing.opacity : drawing.opacity * drawing.fill;
}

// The source colour as it blends: its fill folded in for the special modes, hard mix aside (its blend
// takes the fill itself).
const double* BlendedSource(const RowFormat& format, const Drawing& drawing, const double* source,
                            std::int32_t pixels, const RowScratch& scratch) noexcept {
    if (!FoldsColour(drawing) || drawing.mode == BlendMode::HardMix) return source;
    const std::int64_t values = std::int64_t{pixels} * format.colours;
    for (std::int64_t i = 0; i < values; ++i) scratch.source[i] = FoldFill(drawing.mode, drawing.fill, source[i]);
    return scratch.source;
}

double HardMixFill(const Drawing& drawing) noexcept { return FoldsColour(drawing) ? drawing.fill : 1.0; }

void GatherColours(const RowFormat& format, const double* canvas, double* colours, std::int32_t pixels) noexcept {
    const int stride = format.Stride();
    for (std::int32_t p = 0; p < pixels; ++p) {
        for (int c = 0; c < format.colours; ++c) colours[p * format.colours + c] = canvas[p * stride + c];
    }
}

}  // namespace

// The source over the backdrop and the blend of the two, for a fixed number of colours, so that the
// channels' loop unrolls.
template <int kColours>
void DrawPixels(const RowFormat& format, double factor, const double* cs, const double* blended,
                const double* coverage, double* canvas, std::int32_t pixels) noexcept {
    constexpr int kStride = kColours + 1;
    for (std::int32_t p = 0; p < pixels; ++p) {
        const double as = coverage[p] * factor;
        if (as == 0) continue;
        double* const pixel = canvas + p * kStride;
        const double* const source = cs + p * kColours;
        const double* const blend = blended + p * kColours;
        const double ab = pixel[kColours];
        const double ar = as + ab * (1 - as);
        // Over an opaque backdrop the result is opaque, and a division by 1 changes nothing.
        const bool opaque = ar == 1;
        for (int c = 0; c < kColours; ++c) {
            const double sum = as * (1 - ab) * source[c] + as * ab * blend[c] + (1 - as) * ab * pixel[c];
            pixel[c] = format.Round(opaque ? sum : sum / ar);
        }
        pixel[kColours] = format.Round(ar);
    }
}

void DrawOnto(const RowFormat& format, const Drawing& drawing, const double* source, const double* coverage,
              double* canvas, std::int32_t pixels, const RowScratch& scratch) noexcept {
    const double* cs = BlendedSource(format, drawing, source, pixels, scratch);
    // Normal and pass-through blend as the source itself.
    const double* blended = cs;
    if (drawing.mode != BlendMode::Normal && drawing.mode != BlendMode::PassThrough) {
        GatherColours(format, canvas, scratch.backdrop, pixels);
        BlendSpan(drawing.mode, format.model, scratch.backdrop, cs, scratch.blended, pixels, HardMixFill(drawing),
                  format.top);
        blended = scratch.blended;
    }
    const double factor = AlphaFactor(drawing);
    switch (format.colours) {
        case 1: DrawPixels<1>(format, factor, cs, blended, coverage, canvas, pixels); break;
        case 3: DrawPixels<3>(format, factor, cs, blended, coverage, canvas, pixels); break;
        default: DrawPixels<4>(format, factor, cs, blended, coverage, canvas, pixels); break;
    }
}

void DrawAlphaKept(const RowFormat& format, const Drawing& drawing, const double* source, const double* coverage,
                   double* canvas, std::int32_t pixels, const RowScratch& scratch) noexcept {
    const int colours = format.colours;
    const int stride = format.Stride();
    const double* cs = BlendedSource(format, drawing, source, pixels, scratch);
    GatherColours(format, canvas, scratch.backdrop, pixels);
    BlendSpan(drawing.mode, format.model, scratch.backdrop, cs, scratch.blended, pixels, HardMixFill(drawing),
              format.top);
    const double factor = AlphaFactor(drawing);
    for (std::int32_t p = 0; p < pixels; ++p) {
        const double as = coverage[p] * factor;
        if (as == 0) continue;
        double* const pixel = canvas + p * stride;
        const double ac = pixel[colours];
        for (int c = 0; c < colours; ++c) {
            const std::int32_t i = p * colours + c;
            const double mix = (1 - ac) * cs[i] + ac * scratch.blended[i];
            pixel[c] = format.Round(pixel[c] + (mix - pixel[c]) * as);
        }
        pixel[colours] = format.Round(ac);
    }
}

void DrawKnockout(const RowFormat& format, const Drawing& drawing, const double* source, const double* coverage,
                  const double* start, double* canvas, std::int32_t pixels, const RowScratch& scratch) noexcept {
    const int colours = format.colours;
    const int stride = format.Stride();
    const double* cs = BlendedSource(format, drawing, source, pixels, scratch);
    if (start != nullptr) {
        GatherColours(format, start, scratch.backdrop, pixels);
    } else {
        for (std::int64_t i = 0; i < std::int64_t{pixels} * colours; ++i) scratch.backdrop[i] = 0;
    }
    BlendSpan(drawing.mode, format.model, scratch.backdrop, cs, scratch.blended, pixels, HardMixFill(drawing),
              format.top);
    const double as = AlphaFactor(drawing);
    for (std::int32_t p = 0; p < pixels; ++p) {
        const double a = coverage[p];
        if (a == 0) continue;
        double* const pixel = canvas + p * stride;
        const double aStart = start != nullptr ? start[p * stride + colours] : 0;
        const double aDrawn = as + aStart * (1 - as);
        const double ac = pixel[colours];
        const double ar = ac + (aDrawn - ac) * a;
        for (int c = 0; c < colours; ++c) {
            const std::int32_t i = p * colours + c;
            const double drawn =
                aDrawn == 0 ? 0
                            : (as * (1 - aStart) * cs[i] + as * aStart * scratch.blended[i] +
                               (1 - as) * aStart * scratch.backdrop[i]) / aDrawn;
            const double pc = pixel[c] * ac;
            const double pr = pc + (drawn * aDrawn - pc) * a;
            pixel[c] = format.Round(ar == 0 ? 0 : pr / ar);
        }
        pixel[colours] = format.Round(ar);
    }
}

void Ease(const RowFormat& format, const double* before, double* after, const double* k, std::int32_t pixels) noexcept {
    const int colours = format.colours;
    const int stride = format.Stride();
    for (std::int32_t p = 0; p < pixels; ++p) {
        const double kk = k[p];
        if (kk == 1) continue;
        const double* const b = before + p * stride;
        double* const a = after + p * stride;
        if (kk == 0) {
            for (int c = 0; c <= colours; ++c) a[c] = b[c];
            continue;
        }
        const double alpha = b[colours] + (a[colours] - b[colours]) * kk;
        for (int c = 0; c < colours; ++c) {
            const double p0 = b[c] * b[colours];
            const double p1 = a[c] * a[colours];
            const double pr = p0 + (p1 - p0) * kk;
            a[c] = format.Round(alpha == 0 ? 0 : pr / alpha);
        }
        a[colours] = format.Round(alpha);
    }
}

void PassThroughColour(const RowFormat& format, const double* before, double* after, const double* cover,
                       std::int32_t pixels) noexcept {
    const int colours = format.colours;
    const int stride = format.Stride();
    for (std::int32_t p = 0; p < pixels; ++p) {
        const double cov = cover[p];
        const double* const b = before + p * stride;
        double* const a = after + p * stride;
        for (int c = 0; c < colours; ++c) {
            double own = 0;
            if (cov != 0) {
                own = (a[c] * a[colours] - b[c] * b[colours] * (1 - cov)) / cov;
                own = own < 0 ? 0 : (own > 1 ? 1 : own);
            }
            a[c] = own;
        }
        a[colours] = cov;
    }
}

}  // namespace imbrel
