// Reads a hue/saturation block: colorize, the master settings and the six colour ranges.
#include <algorithm>
#include <iterator>

#include "compose/adjustment_block_readers.h"
#include "compose/block_cursor.h"

namespace imbrel {
namespace {

constexpr std::uint16_t kHueVersion = 2;
constexpr std::size_t kBreakPointBytes = 8;  // four break points, not used

// The reads are chained with &&, so the first one that fails ends the triple and leaves its later
// values untouched.
bool ReadTriple(BlockCursor& cursor, std::int16_t* hue, std::int16_t* saturation, std::int16_t* lightness) noexcept {
    return cursor.I16(hue) && cursor.I16(saturation) && cursor.I16(lightness);
}

// The order of the reads is the block's layout after the version: a flag byte, one skipped byte,
// the colorize triple, the master triple, then 8 break point bytes and a triple for each range, 14
// bytes a range. A block that ends early gives false with `hue` partly filled.
bool ReadFields(BlockCursor& cursor, HueSettings* hue) noexcept {
    std::uint8_t colorize = 0;
    if (!cursor.U8(&colorize) || !cursor.Skip(1) ||
        !ReadTriple(cursor, &hue->colorizeHue, &hue->colorizeSaturation, &hue->colorizeLightness) ||
        !ReadTriple(cursor, &hue->hue, &hue->saturation, &hue->lightness)) {
        return false;
    }
    for (HueRangeSettings& range : hue->ranges) {
        if (!cursor.Skip(kBreakPointBytes) || !ReadTriple(cursor, &range.hue, &range.saturation, &range.lightness)) {
            return false;
        }
    }
    hue->colorize = colorize != 0;
    return true;
}

bool AnyRangeSet(const HueSettings& hue) noexcept {
    return std::any_of(std::begin(hue.ranges), std::end(hue.ranges), [](const HueRangeSettings& range) {
        return range.hue != 0 || range.saturation != 0 || range.lightness != 0;
    });
}

}  // namespace

AdjustmentCase ReadHueBlock(const AdjustmentBlock& block, HueSettings* hue) noexcept {
    BlockCursor cursor(block.data, block.length);
    std::uint16_t version = 0;
    if (!cursor.U16(&version)) return AdjustmentCase::Malformed;
    if (version != kHueVersion) return AdjustmentCase::HueVersion;
    // Everything is read into a local, so a malformed block leaves the caller's settings as they
    // were.
    HueSettings read{};
    if (!ReadFields(cursor, &read)) return AdjustmentCase::Malformed;
    // Colours rebuilt from a saturation or lightness past the ends would leave 0..1.
    read.colorizeSaturation = std::clamp<std::int16_t>(read.colorizeSaturation, 0, 100);
    read.colorizeLightness = std::clamp<std::int16_t>(read.colorizeLightness, -100, 100);
    *hue = read;
    // The settings are stored by now, so the caller has them with each outcome below. The first
    // match wins: colorize together with set ranges reports HueColorize, and a master hue alone,
    // with no range set, is Exact.
    if (read.colorize) return AdjustmentCase::HueColorize;
    if (AnyRangeSet(read)) return AdjustmentCase::HueRanges;
    if (read.saturation != 0 || read.lightness != 0) return AdjustmentCase::HueMasterSaturationLightness;
    return AdjustmentCase::Exact;
}

}  // namespace imbrel
