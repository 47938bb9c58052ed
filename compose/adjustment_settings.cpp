// Reads an adjustment layer's kind and settings, and decides whether it applies in the document.
#include "compose/adjustment_settings.h"

#include <algorithm>
#include <cmath>

#include "compose/adjustment_block_readers.h"
#include "compose/block_cursor.h"

namespace imbrel {
namespace {

// The kinds without a solved function, each passed over under its own name; Exact for the others.
AdjustmentCase UnsolvedCase(AdjustmentKind kind) noexcept {
    switch (kind) {
        case AdjustmentKind::ColourBalance: return AdjustmentCase::ColourBalance;
        case AdjustmentKind::Vibrance: return AdjustmentCase::Vibrance;
        case AdjustmentKind::BlackAndWhite: return AdjustmentCase::BlackAndWhite;
        case AdjustmentKind::PhotoFilter: return AdjustmentCase::PhotoFilter;
        case AdjustmentKind::ChannelMixer: return AdjustmentCase::ChannelMixer;
        case AdjustmentKind::ColourLookup: return AdjustmentCase::ColourLookup;
        case AdjustmentKind::GradientMap: return AdjustmentCase::GradientMap;
        case AdjustmentKind::SelectiveColour: return AdjustmentCase::SelectiveColour;
        // Exact from here says only that the kind has no case of its own; ModelCase or the block's
        // data may still pass the layer over.
        default: return AdjustmentCase::Exact;
    }
}

// The kinds that do not apply in the document's colour model at all, whatever their data.
AdjustmentCase ModelCase(AdjustmentKind kind, ColourModel model) noexcept {
    if (kind == AdjustmentKind::Threshold && model == ColourModel::Cmyk) return AdjustmentCase::ThresholdCmyk;
    if (kind == AdjustmentKind::Exposure && model == ColourModel::Cmyk) return AdjustmentCase::ExposureCmyk;
    // Unlike the two tests above, this one excludes greyscale as well as CMYK, so hue/saturation
    // data is read for RGB documents alone.
    if (kind == AdjustmentKind::HueSaturation && model != ColourModel::Rgb) return AdjustmentCase::HueNotRgb;
    return AdjustmentCase::Exact;
}

// Posterize and threshold: one u16 and padding, which need not be there.
AdjustmentCase ReadLevel(const AdjustmentBlock& block, std::uint16_t* level) noexcept {
    BlockCursor cursor(block.data, block.length);
    // The level is handed back as stored, and bytes after it are not looked at. A block too short
    // for the two bytes is malformed.
    return cursor.U16(level) ? AdjustmentCase::Exact : AdjustmentCase::Malformed;
}

// Reads into a local first, so a block too short leaves threshold->level at the 0 it was given.
// After success the level is within 1..255, which keeps both colours reachable: at 1 a black pixel
// still falls below the test, and at 255 a white one still meets it.
AdjustmentCase ReadThreshold(const AdjustmentBlock& block, ThresholdSettings* threshold) noexcept {
    std::uint16_t level = 0;
    if (ReadLevel(block, &level) != AdjustmentCase::Exact) return AdjustmentCase::Malformed;
    // The test compares with levels 0..255: a level of 0 or past 255 would make it one colour.
    threshold->level = std::clamp<std::uint16_t>(level, 1, 255);
    return AdjustmentCase::Exact;
}

// Takes two skipped bytes, then three floats in the order exposure, offset, gamma. They are
// gathered in a local and copied out only once all three are read and finite, so a malformed block
// leaves *exposure as it was.
AdjustmentCase ReadExposure(const AdjustmentBlock& block, ExposureSettings* exposure) noexcept {
    BlockCursor cursor(block.data, block.length);
    ExposureSettings read{};
    // The version comes first: 1 in every block seen, and no other layout is known.
    if (!cursor.Skip(2) || !cursor.F32(&read.exposure) || !cursor.F32(&read.offset) ||
        !cursor.F32(&read.gamma)) {
        return AdjustmentCase::Malformed;
    }
    // This has to come before the cap below: std::min would turn an infinite exposure into 1023
    // and let a NaN through. Only the upper end needs a cap, since 2^E merely falls towards 0 for
    // very negative stops.
    if (!std::isfinite(read.exposure) || !std::isfinite(read.offset) || !std::isfinite(read.gamma)) {
        return AdjustmentCase::Malformed;
    }
    // Beyond 1023 stops 2^E is no longer finite; at 1023 every level above black is white already.
    read.exposure = std::min(read.exposure, 1023.0f);
    *exposure = read;
    return AdjustmentCase::Exact;
}

// Picks the reader by settings->kind, so the kind must be set before the call. Each reader gets
// only the member for its own kind, which leaves the other settings at the zeros ReadAdjustment
// starts from, and its case becomes the layer's outcome.
AdjustmentCase ReadSettings(const AdjustmentBlocks& blocks, int rank, ColourModel model,
                            AdjustmentSettings* settings) noexcept {
    const AdjustmentBlock block = blocks.AtRank(rank);
    switch (settings->kind) {
        // Brightness/contrast gets the whole set of blocks instead of the one at this rank,
        // because its data can be spread over two blocks.
        case AdjustmentKind::BrightnessContrast: return ReadBrightnessBlocks(blocks, &settings->brightness);
        case AdjustmentKind::Levels: return ReadLevelsBlock(block, model, &settings->levels);
        case AdjustmentKind::Curves: return ReadCurvesBlock(block, model, &settings->curves);
        case AdjustmentKind::Exposure: return ReadExposure(block, &settings->exposure);
        case AdjustmentKind::HueSaturation: return ReadHueBlock(block, &settings->hue);
        case AdjustmentKind::Invert: return AdjustmentCase::Exact;  // no data
        case AdjustmentKind::Posterize: return ReadLevel(block, &settings->posterize.levels);
        case AdjustmentKind::Threshold: return ReadThreshold(block, &settings->threshold);
        // ReadAdjustment has already settled the kinds that UnsolvedCase names, and comes here
        // only when CaseWithoutData gave Exact. The branch keeps the switch complete with the same
        // answer.
        default: return UnsolvedCase(settings->kind);
    }
}

}  // namespace

// Turns the reason into what happens to the layer; AdjustmentFunction::Build refuses a layer whose
// status is PassedOver. A case added to the enum counts as passed over until it is listed here, so
// a new approximate case needs its own label.
AdjustmentStatus StatusOfCase(AdjustmentCase outcome) noexcept {
    switch (outcome) {
        case AdjustmentCase::Exact: return AdjustmentStatus::Applied;
        case AdjustmentCase::LevelsGammaToe:
        case AdjustmentCase::HueColorize: return AdjustmentStatus::Approximate;
        default: return AdjustmentStatus::PassedOver;
    }
}

// The switch has no default, so a compiler can warn when a new status lacks a name. The strings
// are literals: they last for the whole run and the caller must not free them.
const char* AdjustmentStatusName(AdjustmentStatus status) noexcept {
    switch (status) {
        case AdjustmentStatus::Applied: return "applied";
        case AdjustmentStatus::Approximate: return "approximate";
        case AdjustmentStatus::PassedOver: return "passed over";
    }
    // Reached only by a value outside the enumerators, which the enum's underlying byte can hold.
    return "passed over";
}

// The names are spelt out because several differ from their enumerators, such as
// "adjustment-hue-master-sl" for HueMasterSaturationLightness, and cannot be derived from them. As
// with the statuses, a missing default lets a compiler point out a case without a name.
const char* AdjustmentCaseName(AdjustmentCase outcome) noexcept {
    switch (outcome) {
        case AdjustmentCase::Exact: return "";
        case AdjustmentCase::LevelsGammaToe: return "adjustment-levels-gamma-toe";
        case AdjustmentCase::HueColorize: return "adjustment-hue-colorize";
        case AdjustmentCase::BrightnessModern: return "adjustment-brightness-modern";
        case AdjustmentCase::HueMasterSaturationLightness: return "adjustment-hue-master-sl";
        case AdjustmentCase::HueRanges: return "adjustment-hue-ranges";
        case AdjustmentCase::HueNotRgb: return "adjustment-hue-notrgb";
        case AdjustmentCase::ThresholdCmyk: return "adjustment-threshold-cmyk";
        case AdjustmentCase::ExposureCmyk: return "adjustment-exposure-cmyk";
        case AdjustmentCase::ColourBalance: return "adjustment-balance";
        case AdjustmentCase::Vibrance: return "adjustment-vibrance";
        case AdjustmentCase::BlackAndWhite: return "adjustment-blackwhite";
        case AdjustmentCase::PhotoFilter: return "adjustment-photofilter";
        case AdjustmentCase::ChannelMixer: return "adjustment-mixer";
        case AdjustmentCase::ColourLookup: return "adjustment-lookup";
        case AdjustmentCase::GradientMap: return "adjustment-gradientmap";
        case AdjustmentCase::SelectiveColour: return "adjustment-selective";
        case AdjustmentCase::LevelsVersion: return "adjustment-levels-version";
        case AdjustmentCase::CurvesVersion: return "adjustment-curves-version";
        case AdjustmentCase::CurvesTable: return "adjustment-curves-table";
        case AdjustmentCase::HueVersion: return "adjustment-hue-version";
        case AdjustmentCase::Depth32: return "adjustment-32bit";
        case AdjustmentCase::Malformed: return "adjustment-malformed";
    }
    return "adjustment-malformed";
}

// The depth is tested first, so a threshold layer in a 32-bit CMYK document gives Depth32, not
// ThresholdCmyk. The kinds in UnsolvedCase and ModelCase do not overlap, so the order of those two
// does not change the answer.
AdjustmentCase CaseWithoutData(AdjustmentKind kind, ColourModel model, int depth) noexcept {
    if (depth == 32) return AdjustmentCase::Depth32;
    const AdjustmentCase unsolved = UnsolvedCase(kind);
    return unsolved != AdjustmentCase::Exact ? unsolved : ModelCase(kind, model);
}

// True means only that an adjustment key was found, not that the layer applies: a malformed or
// passed-over layer also returns true, and the caller has to look at the outcome or Status().
bool ReadAdjustment(const AdjustmentBlocks& blocks, ColourModel model, int depth,
                    AdjustmentSettings* settings) noexcept {
    const int rank = blocks.FirstRank();
    if (rank < 0) return false;
    // Zeroed and filled as a local, then copied out in one step, so the caller never sees
    // half-read settings. The curves alone make it more than 5 KB of stack: 5 curves of 2 + 256 x
    // 4 bytes.
    AdjustmentSettings read{};
    read.kind = AdjustmentKindOfRank(rank);
    read.model = model;
    read.depth = static_cast<std::int16_t>(depth);
    // What passes a layer over whatever its data says is decided before any of it is read.
    read.outcome = CaseWithoutData(read.kind, model, depth);
    // ReadSettings gets &read, whose kind was set above, and its case replaces the Exact that let
    // it run.
    if (read.outcome == AdjustmentCase::Exact) read.outcome = ReadSettings(blocks, rank, model, &read);
    *settings = read;
    return true;
}

}  // namespace imbrel
