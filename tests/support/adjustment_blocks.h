// Builds the data of adjustment layers' blocks, every field settable, for tests to put in records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace docwriter {

// Posterize ("Apos", the number of levels) and threshold ("Athr", the level): one u16, then padding.
struct LevelBlock {
    std::uint16_t level = 4;
    Bytes padding = {0, 0};

    Bytes data() const;
};

// Levels ("Alev"). A record's defaults are the identity.
struct LevelsRecord {
    std::uint16_t inputBlack = 0;
    std::uint16_t inputWhite = 255;
    std::uint16_t outputBlack = 0;
    std::uint16_t outputWhite = 255;
    std::uint16_t gamma = 100;  // x 100
};

struct LevelsBlock {
    std::uint16_t version = 2;
    // The first 29 follow the version; the others go into the extension (and are left out without it).
    std::vector<LevelsRecord> records = std::vector<LevelsRecord>(62);
    bool extension = true;
    std::string extensionSignature = "Lvls";
    std::uint16_t extensionVersion = 3;
    std::optional<std::uint16_t> recordCount;  // written instead of records.size()

    Bytes data() const;  // padded with zeros to a multiple of 4
};

// Curves ("Acrv"). A point is stored output first.
struct CurvePoint {
    std::uint16_t output = 0;
    std::uint16_t input = 0;
};

struct PointList {
    std::uint16_t channel = 0;  // its bit in the channel set, or the extra part's index
    std::vector<CurvePoint> points;
    std::optional<std::uint16_t> countField;  // written instead of points.size()
};

struct CurvesBlock {
    std::uint8_t tableFlag = 0;
    std::uint16_t version = 1;
    std::vector<PointList> lists;             // the first part, in this order
    std::optional<std::uint32_t> channelSet;  // written instead of the bits of the lists' channels
    bool extraPart = true;
    std::string extraSignature = "Crv ";
    std::uint16_t extraVersion = 4;
    std::optional<std::vector<PointList>> extraLists;  // the extra part's items; `lists` when not given
    std::optional<std::uint32_t> itemCount;            // written instead of the number of items

    Bytes data() const;  // padded with zeros to a multiple of 4
};

// A curves block of two lists: the composite's through a middle point, the first channel's a straight
// line from (20, 0) to (255, 230).
CurvesBlock CompositeAndFirstChannelCurves();

// Exposure ("Aexp").
struct ExposureBlock {
    std::uint16_t version = 1;
    float exposure = 0;
    float offset = 0;
    float gamma = 1;

    Bytes data() const;
};

// Brightness/contrast's fixed fields ("Abri").
struct BrightnessBlock {
    std::int16_t brightness = 0;
    std::int16_t contrast = 0;
    std::uint16_t mean = 127;
    std::uint8_t labOnly = 0;

    Bytes data() const;
};

// One item of a settings descriptor: a key (a length and its bytes; four characters are written
// with length 0), a four-character type, and the value's bytes as given.
struct DescriptorItem {
    std::string key;
    std::string type;
    Bytes value;
    std::optional<std::uint32_t> keyLength;  // written instead of the usual length word
};

DescriptorItem LongItem(std::string key, std::int32_t value);
DescriptorItem BoolItem(std::string key, bool value);

// The seven items of the editor's descriptors, in its order: "Vrsn", "Brgh", "Cntr", "means", "Lab ",
// "useLegacy", "Auto".
std::vector<DescriptorItem> BrightnessItems(std::int32_t brightness, std::int32_t contrast, bool useLegacy);

// Brightness/contrast's settings descriptor ("Abcd").
struct BrightnessDescriptor {
    std::uint32_t version = 16;
    std::vector<std::uint16_t> name = {0};  // UTF-16 code units after their count
    std::string classId = "null";           // four characters are written with length 0
    std::vector<DescriptorItem> items = BrightnessItems(0, 0, false);
    std::optional<std::uint32_t> itemCount;  // written instead of items.size()

    Bytes data() const;  // padded with zeros to a multiple of 4
};

// Hue/saturation ("Ahue", "Ahu1").
struct HueRange {
    std::array<std::int16_t, 4> breakPoints = {};
    std::int16_t hue = 0;
    std::int16_t saturation = 0;
    std::int16_t lightness = 0;
};

struct HueBlock {
    std::uint16_t version = 2;
    std::uint8_t colorize = 0;
    std::int16_t colorizeHue = 0;
    std::int16_t colorizeSaturation = 25;
    std::int16_t colorizeLightness = 0;
    std::int16_t hue = 0;
    std::int16_t saturation = 0;
    std::int16_t lightness = 0;
    // Reds, yellows, greens, cyans, blues, magentas, with the editor's break points.
    std::array<HueRange, 6> ranges = {{{{315, 345, 15, 45}}, {{15, 45, 75, 105}}, {{75, 105, 135, 165}},
                                       {{135, 165, 195, 225}}, {{195, 225, 255, 285}}, {{255, 285, 315, 345}}}};
    bool trailingPart = true;  // six triples (a hue, 100, 50) after the ranges

    Bytes data() const;
};

}  // namespace docwriter
