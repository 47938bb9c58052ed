// What a document's layer records say, as the reference compositor reads it: one struct per record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/document_writer.h"
#include "tests/support/plane.h"

namespace composeref {

// Channel ids besides the colours 0 .. colours - 1 and the writer's docwriter::Transparency (-1)
// and docwriter::UserMask (-2).
inline constexpr std::int16_t kSecondMask = -3;

// Bits of a mask's flags byte that change its value (bit 0, relative, changes nothing here).
inline constexpr std::uint8_t kMaskDisabled = 0x02;
inline constexpr std::uint8_t kMaskInverted = 0x04;
inline constexpr std::uint8_t kMaskFromOtherData = 0x08;

// Section kinds of "Lgrp" / "Lgrn".
inline constexpr std::uint8_t kOrdinaryLayer = 0;
inline constexpr std::uint8_t kOpenGroup = 1;
inline constexpr std::uint8_t kClosedGroup = 2;
inline constexpr std::uint8_t kGroupEnd = 3;

// One channel entry and its samples, row after row: integer levels at depths 8 and 16, light levels
// (floats) at depth 32. Colours and transparency cover the layer's bounds, -2 the first mask
// rectangle, -3 the second.
struct LayerChannel {
    std::int16_t id = 0;
    docwriter::Plane samples;
};

// A tagged block of a layer record as the document stores it: its key (four characters) and its data.
struct StoredBlock {
    std::string key;
    docwriter::Bytes data;
};

// The mask data's first part.
struct MaskData {
    docwriter::Rect rect;
    std::uint8_t defaultColor = 0;
    std::uint8_t flags = 0;
};

// The mask data's second part, present when the mask data holds 36 bytes or more.
struct SecondMaskData {
    std::uint8_t flags = 0;
    std::uint8_t defaultColor = 0;
    docwriter::Rect rect;
};

struct LayerRecord {
    docwriter::Rect bounds;
    std::vector<LayerChannel> channels;
    std::string blendKey = "norm";  // four characters
    std::uint8_t opacity = 255;
    std::uint8_t clipping = 0;
    bool visible = true;  // flags bit 1 clear
    std::uint8_t fill = 255;                     // "Lfil"
    std::uint8_t sectionKind = kOrdinaryLayer;   // "Lgrp", or "Lgrn"
    std::optional<std::string> dividerBlendKey;  // the section block's own key, when its data holds one
    std::uint8_t clipsAsGroup = 1;               // "Lclb"
    std::uint8_t knockout = 0;                   // "Lkno"
    std::optional<MaskData> mask;                // mask data of 20 bytes or more
    std::optional<SecondMaskData> secondMask;
    std::optional<std::uint8_t> userDensity;
    std::optional<std::uint8_t> vectorDensity;
    docwriter::Bytes blendingRanges;  // as stored: pairs of 4-byte entries, source then destination
    // Written after the blocks above, in this order; the adjustment keys among them make the layer
    // an adjustment layer.
    std::vector<StoredBlock> adjustmentBlocks;
};

enum class ColourModel : std::uint8_t { Grey = 1, Rgb = 3, Cmyk = 4 };

struct Document {
    ColourModel model = ColourModel::Rgb;
    std::uint16_t depth = 8;  // 8, 16 or 32
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<LayerRecord> layers;  // in record order, bottom to top
};

inline int Colours(ColourModel model) { return static_cast<int>(model); }

}  // namespace composeref
