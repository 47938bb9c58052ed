// Big-endian numbers read through CurrentStream.
#include "document/big_endian.h"

#include "document/current_stream.h"

namespace imbrel {

// Each reader fills a local buffer through ReadStreamBytes and decodes it only after the read
// succeeds. The stream advances as it goes, so fields must be requested in file order.
ZelResult ReadBigEndian32(std::uint32_t* out) noexcept {
    std::uint8_t bytes[4];
    const ZelResult result = ReadStreamBytes(bytes, sizeof bytes);
    if (result != kZelOk) return result;
    *out = BigEndian32At(bytes);
    return kZelOk;
}

ZelResult ReadBigEndian16(std::uint16_t* out) noexcept {
    std::uint8_t bytes[2];
    const ZelResult result = ReadStreamBytes(bytes, sizeof bytes);
    if (result != kZelOk) return result;
    *out = BigEndian16At(bytes);
    return kZelOk;
}

ZelResult ReadBigEndianLength(std::int32_t width, std::uint64_t* out) noexcept {
    std::uint8_t bytes[8];
    // Checked before the read: a wider number would overrun the 8-byte buffer, and a refused width
    // consumes nothing from the stream.
    if (width < 1 || width > 8) return kZelErr_ReadFailed;
    const ZelResult result = ReadStreamBytes(bytes, width);
    if (result != kZelOk) return result;
    *out = BigEndianAt(bytes, width);
    return kZelOk;
}

ZelResult ReadRectangle(Rectangle* out) noexcept {
    std::int32_t* const fields[] = {&out->top, &out->left, &out->bottom, &out->right};
    for (std::int32_t* field : fields) {
        std::uint32_t value = 0;
        const ZelResult result = ReadBigEndian32(&value);
        // Fields already read stay written: if the third read fails, top and left are new, bottom
        // and right unchanged.
        if (result != kZelOk) return result;
        *field = static_cast<std::int32_t>(value);
    }
    return kZelOk;
}

}  // namespace imbrel
