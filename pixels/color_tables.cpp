// Builds the grey ramp, the widened indexed table and the two-colour table.
#include "pixels/color_tables.h"

namespace imbrel {
namespace {

// Fills colour tables in the two forms kept side by side: three bytes an entry in the document's
// block and 16-bit components in the pixel description. The grey ramp and the two-colour table
// obtain a block first and then write both forms through SetEntry, while the indexed table already
// has its bytes and is only widened into the description. Each builder fills all 256 entries,
// however few colours count, so any 8-bit index finds a defined colour.
constexpr int kTableEntries = 256;

void SetEntry(DocumentState& document, PixelDescription& pixels, int index, std::uint16_t red,
              std::uint16_t green, std::uint16_t blue) noexcept {
    pixels.colorEntries[index] = ColorEntry{0, red, green, blue};
    // The byte table holds what an 8-bit sample of each component shows: its high byte.
    document.colorTable[3 * index] = static_cast<std::uint8_t>(red >> 8);
    document.colorTable[3 * index + 1] = static_cast<std::uint8_t>(green >> 8);
    document.colorTable[3 * index + 2] = static_cast<std::uint8_t>(blue >> 8);
}

}  // namespace

// Leaves colorCount and colorTableSize as they are, unlike BuildTwoColorTable, so the caller has
// to see to them.
ZelResult BuildGreyRamp(DocumentState& document, PixelDescription& pixels, std::int32_t entries) noexcept {
    const ZelResult result = document.ObtainColorTable();
    if (result != 0) return result;
    for (int j = 0; j < kTableEntries; ++j) {
        const std::int32_t step = j < entries ? j : entries - 1;
        // Spreads the steps evenly from 0 to 65535: 4 entries give 0, 21845, 43690 and 65535. The
        // divisor is why at least 2 entries are needed, and the largest product, 255 * 65535,
        // still fits 32 bits.
        const auto grey = static_cast<std::uint16_t>(step * 65535 / (entries - 1));
        SetEntry(document, pixels, j, grey, grey, grey);
    }
    return 0;
}

ZelResult WidenIndexedTable(const DocumentState& document, PixelDescription& pixels) noexcept {
    if (document.colorTable == nullptr) return kZelErr_NoMemory;
    for (int j = 0; j < kTableEntries; ++j) {
        const std::uint8_t* bytes = document.colorTable + 3 * j;
        // Multiplying by 257 repeats the byte in both halves: 0x80 becomes 0x8080 and 255 becomes
        // 65535, so full intensity stays full.
        pixels.colorEntries[j] = ColorEntry{0, static_cast<std::uint16_t>(bytes[0] * 257),
                                            static_cast<std::uint16_t>(bytes[1] * 257),
                                            static_cast<std::uint16_t>(bytes[2] * 257)};
    }
    pixels.colorCount = kTableEntries;
    return 0;
}

ZelResult BuildTwoColorTable(DocumentState& document, PixelDescription& pixels) noexcept {
    const ZelResult result = document.ObtainColorTable();
    if (result != 0) return result;
    SetEntry(document, pixels, 0, 0, 0, 0);
    for (int j = 1; j < kTableEntries; ++j) SetEntry(document, pixels, j, 65535, 65535, 65535);
    // Two colours count, but the table size stays 256 because the entries after the first are all
    // filled with white.
    pixels.colorCount = 2;
    pixels.colorTableSize = kTableEntries;
    return 0;
}

}  // namespace imbrel
