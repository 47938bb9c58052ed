// Mask data: the first rectangle, the second part when the data is long enough, then the parameters.
#include "document/mask_data.h"

#include "document/big_endian.h"

namespace imbrel {
namespace {

constexpr std::uint32_t kLengthWithSecondMask = 36;
constexpr std::uint8_t kParametersFollow = 0x10;
constexpr std::uint8_t kUserDensity = 0x01;
constexpr std::uint8_t kUserFeather = 0x02;
constexpr std::uint8_t kVectorDensity = 0x04;  // a vector feather (bit 3) may follow; nothing after it is read
constexpr std::int32_t kFeatherBytes = 8;

struct Rect32 {
    std::int32_t top, left, bottom, right;
};

Rect32 RectangleAt(const std::uint8_t* bytes) noexcept {
    return {static_cast<std::int32_t>(BigEndian32At(bytes)), static_cast<std::int32_t>(BigEndian32At(bytes + 4)),
            static_cast<std::int32_t>(BigEndian32At(bytes + 8)), static_cast<std::int32_t>(BigEndian32At(bytes + 12))};
}

// The bytes left after a cursor, taken field by field; a field that does not fit ends the reading.
class Fields {
public:
    Fields(const std::uint8_t* bytes, std::int32_t count, std::int32_t cursor) noexcept
        : bytes_(bytes), count_(count), cursor_(cursor) {}

    bool Byte(std::uint8_t* value) noexcept {
        if (cursor_ >= count_) return false;
        *value = bytes_[cursor_++];
        return true;
    }
    bool Skip(std::int32_t count) noexcept {
        if (count > count_ - cursor_) return false;
        cursor_ += count;
        return true;
    }

private:
    const std::uint8_t* bytes_;
    std::int32_t count_;
    std::int32_t cursor_;
};

// The parameter byte, then the values its bits announce, in the order of the bits.
void ReadParameters(LayerRecord& record, Fields& fields) noexcept {
    std::uint8_t present = 0;
    if (!fields.Byte(&present)) return;
    if ((present & kUserDensity) != 0) {
        if (!fields.Byte(&record.userDensity)) return;
        record.hasUserDensity = 1;
    }
    if ((present & kUserFeather) != 0 && !fields.Skip(kFeatherBytes)) return;
    if ((present & kVectorDensity) != 0) {
        if (!fields.Byte(&record.vectorDensity)) return;
        record.hasVectorDensity = 1;
    }
}

}  // namespace

void ReadMaskFields(LayerRecord& record, const std::uint8_t* bytes, std::int32_t count, std::uint32_t length) noexcept {
    const Rect32 first = RectangleAt(bytes);
    record.hasMaskData = 1;
    record.maskTop = first.top;
    record.maskLeft = first.left;
    record.maskBottom = first.bottom;
    record.maskRight = first.right;
    record.maskDefaultColor = bytes[16];
    record.maskFlags = bytes[17];
    record.maskPositionRelative = bytes[17] & 1;
    record.maskEnabled = (bytes[17] & 2) == 0 ? 1 : 0;
    record.maskInverted = (bytes[17] >> 2) & 1;

    std::int32_t cursor = kFirstMaskBytes;
    if (length >= kLengthWithSecondMask) {
        // The parameters follow the second part, so without it they cannot be found.
        if (count < static_cast<std::int32_t>(kLengthWithSecondMask)) return;
        record.hasSecondMask = 1;
        record.secondMaskFlags = bytes[18];
        record.secondMaskDefaultColor = bytes[19];
        const Rect32 second = RectangleAt(bytes + 20);
        record.secondMaskTop = second.top;
        record.secondMaskLeft = second.left;
        record.secondMaskBottom = second.bottom;
        record.secondMaskRight = second.right;
        cursor = kLengthWithSecondMask;
    }
    if ((record.maskFlags & kParametersFollow) == 0) return;
    Fields fields(bytes, count, cursor);
    ReadParameters(record, fields);
}

}  // namespace imbrel
