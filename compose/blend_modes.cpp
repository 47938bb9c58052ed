// The blend keys, each mode's fill folding and its span function, and the separable blend functions.
#include "compose/blend_modes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "compose/colour_blends.h"

// Compositor and reference must agree to the last bit, which wider intermediate registers would break.
static_assert(FLT_EVAL_METHOD == 0, "blends must be computed in plain double precision");

namespace imbrel {
namespace {

// The array of five takes exactly four characters and the terminator, so a key of another length
// doesn't compile. The unsigned casts keep a negative char from spreading its sign over the higher
// bytes. "norm" gives 0x6E6F726D.
constexpr std::uint32_t KeyOf(const char (&text)[5]) noexcept {
    return std::uint32_t{static_cast<unsigned char>(text[0])} << 24 |
           std::uint32_t{static_cast<unsigned char>(text[1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(text[2])} << 8 | std::uint32_t{static_cast<unsigned char>(text[3])};
}

struct KeyedMode {
    std::uint32_t key;
    BlendMode mode;
};

// Keys are matched whole, so case and trailing spaces count. Three look alike but differ: "div "
// is colour dodge, "idiv" is colour burn and "fdiv" is the plain divide.
constexpr KeyedMode kKeyedModes[] = {
    {KeyOf("norm"), BlendMode::Normal},      {KeyOf("pass"), BlendMode::PassThrough},
    {KeyOf("diss"), BlendMode::Normal},      {KeyOf("mul "), BlendMode::Multiply},
    {KeyOf("scrn"), BlendMode::Screen},      {KeyOf("dark"), BlendMode::Darken},
    {KeyOf("lite"), BlendMode::Lighten},     {KeyOf("diff"), BlendMode::Difference},
    {KeyOf("smud"), BlendMode::Exclusion},   {KeyOf("fsub"), BlendMode::Subtract},
    {KeyOf("fdiv"), BlendMode::Divide},      {KeyOf("lddg"), BlendMode::LinearDodge},
    {KeyOf("lbrn"), BlendMode::LinearBurn},  {KeyOf("div "), BlendMode::ColorDodge},
    {KeyOf("idiv"), BlendMode::ColorBurn},   {KeyOf("hLit"), BlendMode::HardLight},
    {KeyOf("over"), BlendMode::Overlay},     {KeyOf("sLit"), BlendMode::SoftLight},
    {KeyOf("vLit"), BlendMode::VividLight},  {KeyOf("lLit"), BlendMode::LinearLight},
    {KeyOf("pLit"), BlendMode::PinLight},    {KeyOf("hMix"), BlendMode::HardMix},
    {KeyOf("dkCl"), BlendMode::DarkerColor}, {KeyOf("lgCl"), BlendMode::LighterColor},
    {KeyOf("hue "), BlendMode::Hue},         {KeyOf("sat "), BlendMode::Saturation},
    {KeyOf("colr"), BlendMode::Color},       {KeyOf("lum "), BlendMode::Luminosity},
};

// Separable blends, B(Cb, Cs) of one value.
double Source(double, double cs) noexcept { return cs; }
double Multiply(double cb, double cs) noexcept { return cb * cs; }
double Screen(double cb, double cs) noexcept { return cb + cs - cb * cs; }
double Darken(double cb, double cs) noexcept { return std::min(cb, cs); }
double Lighten(double cb, double cs) noexcept { return std::max(cb, cs); }
double Difference(double cb, double cs) noexcept { return std::fabs(cb - cs); }
// A source of 0 leaves the backdrop and a source of 1 inverts it; in between, 0.5 with any
// backdrop gives 0.5.
double Exclusion(double cb, double cs) noexcept { return cb + cs - 2 * cb * cs; }
double Subtract(double cb, double cs) noexcept { return std::max(0.0, cb - cs); }
double LinearDodge(double cb, double cs) noexcept { return std::min(1.0, cb + cs); }
double LinearBurn(double cb, double cs) noexcept { return std::max(0.0, cb + cs - 1); }
// The sum runs from -1 to 2 for inputs in 0..1, so both ends need clamping. A source of 0.5 leaves
// the backdrop as it is.
double LinearLight(double cb, double cs) noexcept { return std::clamp(cb + 2 * cs - 1, 0.0, 1.0); }

double Divide(double cb, double cs) noexcept {
    // The order of the tests settles 0 / 0: a black backdrop stays 0 even under a source of 0. The
    // second test then keeps the division from having a zero divisor.
    if (cb == 0) return 0;
    if (cs == 0) return 1;
    return std::min(1.0, cb / cs);
}

double ColorDodge(double cb, double cs) noexcept {
    // The backdrop is tested first, so 0 under a source of 1 stays 0. Otherwise a source of 1
    // gives 1 without dividing by zero; 0.25 under 0.5 gives 0.25 / 0.5 = 0.5.
    if (cb == 0) return 0;
    if (cs == 1) return 1;
    return std::min(1.0, cb / (1 - cs));
}

double ColorBurn(double cb, double cs) noexcept {
    // The mirror image of ColorDodge: a backdrop of 1 stays 1 even under a source of 0, and only
    // then does a zero source give 0. A backdrop of 0.75 under 0.5 gives 1 - 0.25 / 0.5 = 0.5.
    if (cb == 1) return 1;
    if (cs == 0) return 0;
    return 1 - std::min(1.0, (1 - cb) / cs);
}

double HardLight(double cb, double cs) noexcept {
    // Multiply with the doubled source below the middle, screen above it. Both formulas give cb at
    // cs = 0.5, so there is no jump where they meet.
    if (cs <= 0.5) return 2 * cs * cb;
    return 1 - 2 * (1 - cs) * (1 - cb);
}

// The arguments are swapped on purpose: here the backdrop chooses between multiplying and
// screening.
double Overlay(double cb, double cs) noexcept { return HardLight(cs, cb); }

double SoftLight(double cb, double cs) noexcept {
    if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
    // The polynomial replaces the square root in the darks, where the root's slope grows without
    // bound. The pieces meet at cb = 0.25, where both give 0.5.
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

// The source's extremes win over the backdrop's, unlike in plain colour burn and dodge.
double VividLight(double cb, double cs) noexcept {
    if (cs <= 0.5) {
        const double burn = 2 * cs;
        // Tested before the call because ColorBurn would return 1 for a backdrop of 1, whereas
        // here a source of 0 must give 0. The dodge half below needs the same for a backdrop of 0
        // under a source of 1.
        return burn == 0 ? 0 : ColorBurn(cb, burn);
    }
    const double dodge = 2 * cs - 1;
    return dodge == 1 ? 1 : ColorDodge(cb, dodge);
}

double PinLight(double cb, double cs) noexcept {
    // The lower half can only darken and the upper half only lighten. With a backdrop of 0.6, a
    // source of 0.2 gives 0.4, 0.5 gives 0.6 and 0.9 gives 0.8.
    if (cs <= 0.5) return std::min(cb, 2 * cs);
    return std::max(cb, 2 * cs - 1);
}

// One argument for all span functions, so that they share a signature and fit the mode table. Only
// HardMixSpan reads fill and top.
struct Span {
    ColourModel model;
    const double* backdrop;
    const double* source;
    double* blended;
    std::int32_t pixels;
    double fill;
    double top;
};

// Values are read before they are written, so `blended` may be `backdrop` or `source`.
template <typename Blend>
void BlendValues(const Span& span, Blend blend) noexcept {
    const int channels = ColourChannels(span.model);
    const double* backdrop = span.backdrop;
    const double* source = span.source;
    double* blended = span.blended;
    for (std::int32_t p = 0; p < span.pixels; ++p) {
        for (int c = 0; c < channels; ++c) blended[c] = blend(backdrop[c], source[c]);
        backdrop += channels;
        source += channels;
        blended += channels;
    }
}

// The blend is a template argument rather than a parameter, so each instance is a plain function
// of a Span that the table can point to.
template <double (*Blend)(double, double) noexcept>
void SeparableSpan(const Span& span) noexcept {
    BlendValues(span, Blend);
}

// Levels, not values, so that a tie on the grid is found exactly.
void HardMixSpan(const Span& span) noexcept {
    // Fill 1 needs the other branch, since 1 - f would be a zero divisor. With cb 0.6, cs 0.5 and
    // f 0.5 this gives (0.6 + 0.25 - 0.5) / 0.5 = 0.7.
    if (span.fill < 1) {
        const double f = span.fill;
        BlendValues(span, [f](double cb, double cs) { return std::clamp((cb + f * cs - f) / (1 - f), 0.0, 1.0); });
        return;
    }
    const double top = span.top;
    BlendValues(span, [top](double cb, double cs) {
        // Rounding removes the error left by level / top, and whole levels add exactly in a
        // double, so the equality test below is reliable. With top 255, levels 100 and 155 tie,
        // and the backdrop, being under one half, gives 0.
        const double b = std::nearbyint(cb * top);
        const double s = std::nearbyint(cs * top);
        if (b + s != top) return b + s > top ? 1.0 : 0.0;
        return cb >= 0.5 ? 1.0 : 0.0;
    });
}

double LumOfFirst(const double* colour) noexcept { return colour[0]; }
// The weights add up to 1, so equal values have that value as their Lum, apart from rounding.
double LumOfThree(const double* colour) noexcept { return 0.30 * colour[0] + 0.59 * colour[1] + 0.11 * colour[2]; }

// Darker colour picks the source where it is darker, lighter colour where it is lighter; ties keep the backdrop.
template <bool SourceWhenDarker>
void PickPixelSpan(const Span& span) noexcept {
    const int channels = ColourChannels(span.model);
    // Chosen once for the span. A grey pixel has one value, so LumOfThree would read into the
    // pixels after it.
    double (*const lum)(const double*) noexcept = span.model == ColourModel::Grey ? LumOfFirst : LumOfThree;
    const double* backdrop = span.backdrop;
    const double* source = span.source;
    double* blended = span.blended;
    for (std::int32_t p = 0; p < span.pixels; ++p) {
        const double lumSource = lum(source);
        const double lumBackdrop = lum(backdrop);
        const bool pickSource = SourceWhenDarker ? lumSource < lumBackdrop : lumSource > lumBackdrop;
        const double* picked = pickSource ? source : backdrop;
        for (int c = 0; c < channels; ++c) blended[c] = picked[c];  // picked may be blended itself
        backdrop += channels;
        source += channels;
        blended += channels;
    }
}

// Hue, saturation, colour and luminosity: a greyscale value and CMYK's K are taken from one side, the
// backdrop, or the source for luminosity.
template <void (*BlendRgb)(const double*, const double*, double*) noexcept, bool KeepSource>
void ColourSpan(const Span& span) noexcept {
    // A grey pixel lacks the three values BlendRgb works on, so it must not get that far.
    if (span.model == ColourModel::Grey) {
        BlendValues(span, [](double cb, double cs) { return KeepSource ? cs : cb; });
        return;
    }
    const int channels = ColourChannels(span.model);
    const double* backdrop = span.backdrop;
    const double* source = span.source;
    double* blended = span.blended;
    for (std::int32_t p = 0; p < span.pixels; ++p) {
        // The result is built aside because blended may be one of the inputs, and K is still to be
        // read from them after the blend. Four values leave room for it.
        double result[4];
        BlendRgb(backdrop, source, result);
        if (channels == 4) result[3] = (KeepSource ? source : backdrop)[3];
        std::copy(result, result + channels, blended);
        backdrop += channels;
        source += channels;
        blended += channels;
    }
}

// Each fold pulls the source toward the value at which its modes leave the backdrop unchanged: 0
// for difference and the dodges, 1 for the burns, 1/2 for vivid and linear light. At f = 0 such a
// layer therefore has no effect.
enum class FillFold : std::uint8_t {
    None,
    TowardZero,   // Cs f
    TowardOne,    // Cs f + (1 - f)
    TowardHalf,   // 1/2 + (Cs - 1/2) f
    OwnFormula,   // hard mix: f enters B itself
};

// Keeping the function and its fold in one row means a mode can't get one without the other.
struct ModeTraits {
    void (*blend)(const Span&) noexcept;
    FillFold fold;
};

// In BlendMode's order.
constexpr ModeTraits kModeTraits[] = {
    {SeparableSpan<Source>, FillFold::None},                   // Normal
    {SeparableSpan<Source>, FillFold::None},                   // PassThrough
    {SeparableSpan<Multiply>, FillFold::None},                 // Multiply
    {SeparableSpan<Screen>, FillFold::None},                   // Screen
    {SeparableSpan<Darken>, FillFold::None},                   // Darken
    {SeparableSpan<Lighten>, FillFold::None},                  // Lighten
    {SeparableSpan<Difference>, FillFold::TowardZero},         // Difference
    {SeparableSpan<Exclusion>, FillFold::None},                // Exclusion
    {SeparableSpan<Subtract>, FillFold::None},                 // Subtract
    {SeparableSpan<Divide>, FillFold::None},                   // Divide
    {SeparableSpan<LinearDodge>, FillFold::TowardZero},        // LinearDodge
    {SeparableSpan<LinearBurn>, FillFold::TowardOne},          // LinearBurn
    {SeparableSpan<ColorDodge>, FillFold::TowardZero},         // ColorDodge
    {SeparableSpan<ColorBurn>, FillFold::TowardOne},           // ColorBurn
    {SeparableSpan<HardLight>, FillFold::None},                // HardLight
    {SeparableSpan<Overlay>, FillFold::None},                  // Overlay
    {SeparableSpan<SoftLight>, FillFold::None},                // SoftLight
    {SeparableSpan<VividLight>, FillFold::TowardHalf},         // VividLight
    {SeparableSpan<LinearLight>, FillFold::TowardHalf},        // LinearLight
    {SeparableSpan<PinLight>, FillFold::None},                 // PinLight
    {HardMixSpan, FillFold::OwnFormula},                       // HardMix
    {PickPixelSpan<true>, FillFold::None},                     // DarkerColor
    {PickPixelSpan<false>, FillFold::None},                    // LighterColor
    {ColourSpan<HueOfRgb, false>, FillFold::None},             // Hue
    {ColourSpan<SaturationOfRgb, false>, FillFold::None},      // Saturation
    {ColourSpan<ColorOfRgb, false>, FillFold::None},           // Color
    {ColourSpan<LuminosityOfRgb, true>, FillFold::None},       // Luminosity
};
// Catches a missing or surplus row, but not two rows in the wrong order. It relies on Luminosity
// staying the last enumerator.
static_assert(std::size(kModeTraits) == static_cast<std::size_t>(BlendMode::Luminosity) + 1);

// A value outside the enumeration draws as Normal, as an unknown key does.
const ModeTraits& TraitsOf(BlendMode mode) noexcept {
    // The enumeration's type is unsigned, so one upper bound is enough to keep the index inside
    // the table.
    const auto index = static_cast<std::size_t>(mode);
    return kModeTraits[index < std::size(kModeTraits) ? index : 0];
}

}  // namespace

BlendMode BlendModeOfKey(std::uint32_t key) noexcept {
    for (const KeyedMode& keyed : kKeyedModes) {
        if (keyed.key == key) return keyed.mode;
    }
    return BlendMode::Normal;
}

// True for hard mix as well, although FoldFill leaves its source alone: its fill has to reach
// BlendSpan instead.
bool FoldsFill(BlendMode mode) noexcept { return TraitsOf(mode).fold != FillFold::None; }

// At fill 0.5 a source of 0.8 becomes 0.4 toward zero, 0.9 toward one and 0.65 toward half. At
// fill 1 the source keeps its value, up to rounding.
double FoldFill(BlendMode mode, double fill, double source) noexcept {
    switch (TraitsOf(mode).fold) {
        case FillFold::TowardZero: return source * fill;
        case FillFold::TowardOne: return source * fill + (1 - fill);
        case FillFold::TowardHalf: return 0.5 + (source - 0.5) * fill;
        case FillFold::None:
        case FillFold::OwnFormula: break;
    }
    return source;
}

// Shares its formulas with the darker and lighter colour picks, so a change to the weights reaches
// both.
double Lum(ColourModel model, const double* colour) noexcept {
    return model == ColourModel::Grey ? LumOfFirst(colour) : LumOfThree(colour);
}

void BlendSpan(BlendMode mode, ColourModel model, const double* backdrop, const double* source, double* blended,
               std::int32_t pixels, double fill, double top) noexcept {
    // The mode is looked up once per span, not per pixel. The braces fill Span by position, so the
    // order must follow its fields; swapping backdrop and source would still compile.
    TraitsOf(mode).blend(Span{model, backdrop, source, blended, pixels, fill, top});
}

}  // namespace imbrel
