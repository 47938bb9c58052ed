// An adjustment layer's settings read from its blocks, and whether it is applied, approximate or
// passed over in a document of a given colour model and depth.
#pragma once

#include <cstdint>

#include "compose/adjustment_kinds.h"
#include "compose/colour_model.h"

namespace imbrel {

enum class AdjustmentStatus : std::uint8_t { Applied, Approximate, PassedOver };

// Why a layer is approximate or passed over; Exact for one applied as its settings say.
enum class AdjustmentCase : std::uint8_t {
    Exact,
    // approximate
    LevelsGammaToe,
    HueColorize,
    // passed over
    BrightnessModern,
    HueMasterSaturationLightness,
    HueRanges,
    HueNotRgb,
    ThresholdCmyk,
    ExposureCmyk,
    ColourBalance,
    Vibrance,
    BlackAndWhite,
    PhotoFilter,
    ChannelMixer,
    ColourLookup,
    GradientMap,
    SelectiveColour,
    LevelsVersion,
    CurvesVersion,
    CurvesTable,
    HueVersion,
    Depth32,
    Malformed,
};

AdjustmentStatus StatusOfCase(AdjustmentCase outcome) noexcept;
// "applied", "approximate", "passed over".
const char* AdjustmentStatusName(AdjustmentStatus status) noexcept;
// The case's name, e.g. "adjustment-levels-gamma-toe"; "" for Exact.
const char* AdjustmentCaseName(AdjustmentCase outcome) noexcept;

// Levels: the records that can apply, 0 the composite, then one per colour channel (C, M, Y, K at most).
constexpr int kLevelsRecordsUsed = 5;
// Curves: the channel indices that can apply, 0 the composite, then one per colour channel.
constexpr int kCurvesUsed = 5;
// Distinct inputs 0..255 make at most 256 points; a longer list is no curve.
constexpr int kMaxCurvePoints = 256;
constexpr int kHueRanges = 6;

struct PosterizeSettings {
    std::uint16_t levels;  // as stored; the function clamps it to 2..255
};

struct ThresholdSettings {
    std::uint16_t level;  // 1..255: a stored 0 reads as 1, above 255 as 255
};

// The input and output ends read above 255 are taken as 255, where the formula stays inside 0..255.
struct LevelsRecord {
    std::uint16_t inputBlack;
    std::uint16_t inputWhite;
    std::uint16_t outputBlack;
    std::uint16_t outputWhite;
    std::uint16_t gamma;  // gamma x 100, as stored; the function clamps it
};

struct LevelsSettings {
    LevelsRecord records[kLevelsRecordsUsed];
};

struct CurvePoint {
    std::uint16_t input;
    std::uint16_t output;
};

// Points sorted by input, no two with the same input; count 0 is no curve (the identity).
struct Curve {
    std::uint16_t count;
    CurvePoint points[kMaxCurvePoints];
};

// The curves that apply in the document: indices beyond its colour channels are cleared, and in
// greyscale curves[1] is the grey curve and curves[0] is cleared.
struct CurvesSettings {
    Curve curves[kCurvesUsed];
};

struct ExposureSettings {
    float exposure;  // stops, finite; above 1023 taken as 1023, where 2^E stays finite
    float offset;    // finite
    float gamma;     // finite, as stored; the function clamps it
};

struct BrightnessSettings {
    std::int32_t brightness;
    std::int32_t contrast;  // -100..100: further ones are taken as the nearest end
};

struct HueRangeSettings {
    std::int16_t hue;
    std::int16_t saturation;
    std::int16_t lightness;
};

struct HueSettings {
    bool colorize;
    std::int16_t colorizeHue;         // degrees, any
    std::int16_t colorizeSaturation;  // 0..100: further ones are taken as the nearest end
    std::int16_t colorizeLightness;   // -100..100: likewise
    std::int16_t hue;                 // master hue, degrees, any
    std::int16_t saturation;          // master saturation
    std::int16_t lightness;           // master lightness
    HueRangeSettings ranges[kHueRanges];
};

// What one adjustment layer does in one document. Only the settings of `kind` are filled in, and
// only when its block was read whole; the others stay 0.
struct AdjustmentSettings {
    AdjustmentKind kind;
    AdjustmentCase outcome;
    ColourModel model;
    std::int16_t depth;  // 8, 16 or 32

    PosterizeSettings posterize;
    ThresholdSettings threshold;
    LevelsSettings levels;
    CurvesSettings curves;
    ExposureSettings exposure;
    BrightnessSettings brightness;
    HueSettings hue;

    AdjustmentStatus Status() const noexcept { return StatusOfCase(outcome); }
};

// The case of a layer of `kind` that no data of its blocks can change (a kind passed over in such a
// document whatever they hold), or Exact when the case depends on that data.
AdjustmentCase CaseWithoutData(AdjustmentKind kind, ColourModel model, int depth) noexcept;

// Reads the layer's kind and settings from the record's adjustment blocks for a document of
// `model` and `depth` (8, 16 or 32). False, with `settings` untouched, when the record carries no
// adjustment key. Every read stays inside each block's length.
bool ReadAdjustment(const AdjustmentBlocks& blocks, ColourModel model, int depth,
                    AdjustmentSettings* settings) noexcept;

}  // namespace imbrel
