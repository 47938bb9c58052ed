// The per-reader record of the parsed document and of the decoding in progress.
#pragma once

#include <cstdint>

#include "host/zel_object_services.h"

namespace imbrel {

constexpr int kMaxStoredChannels = 32;
constexpr int kMaxBlendRanges = 66;
constexpr int kMaxGuides = 256;
constexpr int kColorTableBytes = 768;
constexpr double kDefaultResolution = 72.0;
constexpr std::int32_t kTransparencyChannelId = -1;
constexpr std::int32_t kUserMaskChannelId = -2;
// A name of 255 characters of any kind, as UTF-8 (up to 4 bytes each), and its NUL.
constexpr int kMaxUnicodeNameBytes = 1024;

struct Guide {
    std::int32_t location;  // 1/32 pixel, as stored
    std::int8_t direction;  // as stored
};

// One parsed layer.
struct LayerRecord {
    std::int32_t top;
    std::int32_t left;
    std::int32_t bottom;
    std::int32_t right;
    std::int32_t channelDataTotal;
    std::uint16_t channelCount;
    std::int16_t colorChannelCount;  // entries of the pixel: ids -1 and above
    std::uint32_t blendModeKey;
    std::uint8_t opacity;
    std::uint8_t clipping;
    std::uint8_t transparencyProtected;
    std::uint8_t visible;
    std::uint8_t hasUserMask;
    std::int32_t maskTop;
    std::int32_t maskLeft;
    std::int32_t maskBottom;
    std::int32_t maskRight;
    std::uint8_t maskDefaultColor;
    std::uint8_t maskPositionRelative;
    std::uint8_t maskEnabled;
    std::uint8_t maskInverted;
    std::uint8_t blendRangeCount;
    std::int32_t channelIds[kMaxStoredChannels];
    std::int32_t channelLengths[kMaxStoredChannels];
    std::uint8_t blendRanges[4 * kMaxBlendRanges];
    char name[256];
    // From the record's tagged blocks.
    std::uint8_t sectionKind;       // 0 layer, 1 or 2 a group's closing record, 3 a group's end marker
    std::uint32_t sectionBlendKey;  // the divider's own blend key; 0 when it has none
    std::uint8_t fill;              // fill opacity; 255 without the block
    std::uint8_t clipsAsGroup;      // clipped layers blend as a group; 1 without the block
    std::uint8_t knockout;
    std::uint8_t hasUnicodeName;
    char unicodeName[kMaxUnicodeNameBytes];  // UTF-8, NUL-terminated
    // The mask data beyond its first rectangle.
    std::uint8_t hasMaskData;  // its first rectangle, default colour and flags were read
    std::uint8_t maskFlags;    // the first flags byte as stored
    std::uint8_t hasSecondMask;
    std::uint8_t secondMaskFlags;
    std::uint8_t secondMaskDefaultColor;
    std::int32_t secondMaskTop;
    std::int32_t secondMaskLeft;
    std::int32_t secondMaskBottom;
    std::int32_t secondMaskRight;
    std::uint8_t hasUserDensity;
    std::uint8_t userDensity;
    std::uint8_t hasVectorDensity;
    std::uint8_t vectorDensity;
    // For the composite made from the layers.
    std::uint8_t clippingByte;  // as stored: only 1 clips
    std::uint8_t shown;         // `visible`, unless the layer selection shows or hides the layer
    // An adjustment layer: its kind and case as ReadAdjustment gives them, and where the blocks that say so lie.
    std::uint8_t adjustmentKind;     // 0: not an adjustment layer; otherwise 1 + the AdjustmentKind value
    std::uint8_t adjustmentCase;     // the AdjustmentCase value
    std::uint32_t adjustmentKey;     // the deciding block's key; 0 when there is none
    std::int64_t adjustmentAt;       // the stream position of the deciding block's data
    std::uint32_t adjustmentLength;
    std::int64_t adjustmentSecondAt;  // "Abri" beside an "Abcd" (its data); 0 when there is none
    std::uint32_t adjustmentSecondLength;
};

struct DocumentState {
    std::int16_t version;  // the header's format version
    std::int16_t channelCount;
    std::int32_t rowCount;
    std::int32_t columnCount;
    std::int16_t bitDepth;
    std::int32_t colorMode;
    std::uint8_t* colorTable;  // 768 bytes, entry i at 3i (red), 3i+1 (green), 3i+2 (blue)
    double resolution;
    std::uint8_t storesComposite;  // 0 when the document says its composite is not its own
    std::uint8_t composeLayers;    // the composite is made from the layers, as the selection or the document asks
    std::int16_t compression;
    std::int16_t layerCount;
    // 1 when the layer info that holds the layers stores its count negated: the composite's first
    // channel after its colours is then its transparency, and its colour is matted with white.
    std::uint8_t negativeLayerCount;
    std::int32_t guideCount;
    Guide guides[kMaxGuides];
    LayerRecord* layers;
    std::int32_t selectedLayer;
    std::int32_t layerSectionStart;
    std::int32_t layerChannelDataStart;
    std::int32_t layerSectionLength;
    std::int32_t decodeColumns;
    std::int32_t decodeRows;
    std::int32_t decodeChannels;
    std::uint32_t formatFlags;
    ZelBlock colorTableBlock;
    IZelAllocator* allocator;
    IZelMemoryBlocks* memoryBlocks;  // referenced
    IZelServiceProvider* services;
    std::uint8_t maskMultiply;
    std::uint8_t maskPolarity;
    std::uint8_t maskSeen;

    DocumentState() noexcept;
    DocumentState(const DocumentState&) = delete;
    DocumentState& operator=(const DocumentState&) = delete;

    ZelResult BindServices(IZelMemoryBlocks* blocks, IZelAllocator* hostAllocator,
                           IZelServiceProvider* serviceProvider) noexcept;
    void ReleaseDocument() noexcept;

    // The one owned colour-table block: a new one is obtained only after the old one is given back.
    void GiveBackColorTable() noexcept;
    ZelResult ObtainColorTable() noexcept;  // 0, or kZelErr_NoMemory with no table in place
    // The one owned layer array.
    void GiveBackLayers() noexcept;
};

}  // namespace imbrel
