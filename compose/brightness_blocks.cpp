// Reads brightness/contrast: the legacy settings from the "Abcd" descriptor's items when it says
// to use them, or from the fixed fields of "Abri" when there is no descriptor.
#include <algorithm>
#include <cstring>

#include "compose/adjustment_block_readers.h"
#include "compose/block_cursor.h"

namespace imbrel {
namespace {

constexpr std::uint32_t kDescriptorVersion = 16;
constexpr std::uint32_t kLongType = FourCharKey("long");
constexpr std::uint32_t kBoolType = FourCharKey("bool");
constexpr char kUseLegacyKey[] = "useLegacy";
constexpr char kBrightnessKey[] = "Brgh";
constexpr char kContrastKey[] = "Cntr";

// A key or class identifier: a length L, then L bytes; L = 0 stands for exactly 4 bytes.
bool ReadIdentifier(BlockCursor& cursor, const std::uint8_t** bytes, std::size_t* length) noexcept {
    std::uint32_t stated = 0;
    if (!cursor.U32(&stated)) return false;
    *length = stated == 0 ? 4 : stated;
    return cursor.Take(*length, bytes);
}

template <std::size_t N>
bool IsKey(const std::uint8_t* bytes, std::size_t length, const char (&key)[N]) noexcept {
    return length == N - 1 && std::memcmp(bytes, key, N - 1) == 0;
}

// What the walk looks for; each item counts where it is first found.
struct LegacyItems {
    bool foundUseLegacy = false;
    bool foundBrightness = false;
    bool foundContrast = false;
    bool useLegacy = false;
    std::int32_t brightness = 0;
    std::int32_t contrast = 0;

    bool Complete() const noexcept { return foundUseLegacy && foundBrightness && foundContrast; }
};

// The descriptor's head: version, name, class identifier; then the items up to the three looked
// for. False when it cannot be walked that far: a length past the end, an item of a type whose
// size is not known here, or an item missing.
bool WalkDescriptor(const AdjustmentBlock& block, LegacyItems* items) noexcept {
    BlockCursor cursor(block.data, block.length);
    std::uint32_t version = 0;
    std::uint32_t nameUnits = 0;
    const std::uint8_t* classId = nullptr;
    std::size_t classIdLength = 0;
    std::uint32_t itemCount = 0;
    if (!cursor.U32(&version) || version != kDescriptorVersion) return false;
    if (!cursor.U32(&nameUnits) || nameUnits > cursor.Left() / 2 || !cursor.Skip(std::size_t{nameUnits} * 2)) {
        return false;
    }
    if (!ReadIdentifier(cursor, &classId, &classIdLength) || !cursor.U32(&itemCount)) return false;
    // Each item takes at least 10 bytes, so the bytes left bound the loop.
    for (std::uint32_t item = 0; item < itemCount && !items->Complete(); ++item) {
        const std::uint8_t* key = nullptr;
        std::size_t keyLength = 0;
        std::uint32_t type = 0;
        if (!ReadIdentifier(cursor, &key, &keyLength) || !cursor.U32(&type)) return false;
        if (type == kLongType) {
            std::int32_t value = 0;
            if (!cursor.I32(&value)) return false;
            if (!items->foundBrightness && IsKey(key, keyLength, kBrightnessKey)) {
                items->foundBrightness = true;
                items->brightness = value;
            } else if (!items->foundContrast && IsKey(key, keyLength, kContrastKey)) {
                items->foundContrast = true;
                items->contrast = value;
            }
        } else if (type == kBoolType) {
            std::uint8_t value = 0;
            if (!cursor.U8(&value)) return false;
            if (!items->foundUseLegacy && IsKey(key, keyLength, kUseLegacyKey)) {
                items->foundUseLegacy = true;
                items->useLegacy = value != 0;
            }
        } else {
            return false;
        }
    }
    return items->Complete();
}

bool ReadFixedFields(const AdjustmentBlock& block, std::int32_t* brightness, std::int32_t* contrast) noexcept {
    BlockCursor cursor(block.data, block.length);
    std::int16_t readBrightness = 0;
    std::int16_t readContrast = 0;
    // Then the mean and the Lab-only flag: not used, but part of the layout.
    if (!cursor.I16(&readBrightness) || !cursor.I16(&readContrast) || !cursor.Skip(3)) return false;
    *brightness = readBrightness;
    *contrast = readContrast;
    return true;
}

}  // namespace

AdjustmentCase ReadBrightnessBlocks(const AdjustmentBlocks& blocks, BrightnessSettings* brightness) noexcept {
    const AdjustmentBlock descriptor = blocks.Find(FourCharKey("Abcd"));
    BrightnessSettings read{};
    if (descriptor.present) {
        LegacyItems items;
        if (!WalkDescriptor(descriptor, &items) || !items.useLegacy) return AdjustmentCase::BrightnessModern;
        read = {items.brightness, items.contrast};
    } else if (!ReadFixedFields(blocks.Find(FourCharKey("Abri")), &read.brightness, &read.contrast)) {
        return AdjustmentCase::Malformed;
    }
    // Contrast below -100 would turn the tones over; above 100 it stretches no further.
    read.contrast = std::clamp(read.contrast, -100, 100);
    *brightness = read;
    return AdjustmentCase::Exact;
}

}  // namespace imbrel
