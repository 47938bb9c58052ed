// The 26-byte header, the format check and the colour-mode data section.
#include "document/header.h"

#include <cstring>

#include "document/big_endian.h"
#include "document/current_stream.h"
#include "document/format_version.h"

namespace imbrel {

namespace {

constexpr std::int32_t kHeaderBytes = 26;
constexpr std::int32_t kPlaneBytes = 256;
constexpr std::uint16_t kLargestChannelCount = 32767;  // channelCount is signed 16-bit

}  // namespace

ZelResult ReadHeader(DocumentState& document) noexcept {
    // Everything is read and checked in this local buffer first, so no field of the document is
    // written until the last check has passed.
    std::uint8_t header[kHeaderBytes];
    if (ReadStreamBytes(header, kHeaderBytes) != kZelOk) return kZelErr_ReadFailed;
    if (std::memcmp(header, "IMBD", 4) != 0) return kZelErr_NotThisFormat;
    const std::uint16_t version = BigEndian16At(header + 4);
    if (!IsReadableVersion(version)) return kZelErr_NotThisFormat;
    const std::uint16_t channels = BigEndian16At(header + 12);
    // The narrowing cast below would otherwise turn a large count negative: 40000 would be stored
    // as -25536.
    if (channels > kLargestChannelCount) return kZelErr_NotThisFormat;

    document.version = static_cast<std::int16_t>(version);
    document.channelCount = static_cast<std::int16_t>(channels);
    document.rowCount = static_cast<std::int32_t>(BigEndian32At(header + 14));
    document.columnCount = static_cast<std::int32_t>(BigEndian32At(header + 18));
    document.bitDepth = static_cast<std::int16_t>(BigEndian16At(header + 22));
    document.colorMode = BigEndian16At(header + 24);
    return kZelOk;
}

ZelResult CheckHeader(DocumentState& document) noexcept {
    if (CurrentStream == nullptr) return kZelErr_NotThisFormat;
    return ReadHeader(document);
}

ZelResult ReadColorModeData(DocumentState& document) noexcept {
    std::uint32_t length = 0;
    if (ReadBigEndian32(&length) != kZelOk) return kZelErr_ReadFailed;
    std::int32_t start = 0;
    std::int32_t end = 0;
    const ZelResult located = LocateSection(length, &start, &end);
    if (located != kZelOk) return located;

    // A refused section must not leave the previous document's table behind.
    document.GiveBackColorTable();
    if (document.colorMode != kIndexedColorMode) return MoveStream(start, end);

    // The three planes must lie inside the section.
    if (length < static_cast<std::uint32_t>(kColorTableBytes)) return kZelErr_ReadFailed;
    // This sets colorTable, which is null until then, so the loop below may run only after it
    // succeeds.
    const ZelResult obtained = document.ObtainColorTable();
    if (obtained != kZelOk) return obtained;
    for (int plane = 0; plane < 3; ++plane) {
        std::uint8_t bytes[kPlaneBytes];
        if (ReadStreamBytes(bytes, kPlaneBytes) != kZelOk) return kZelErr_ReadFailed;
        // The stream holds all reds, then all greens, then all blues, while the table interleaves
        // them: entry 5 of the green plane (plane 1) goes to index 3 * 5 + 1 = 16.
        for (int k = 0; k < kPlaneBytes; ++k) document.colorTable[3 * k + plane] = bytes[k];
    }
    // The three reads have consumed 768 bytes from start, so a section of 800 bytes has 32 left to
    // skip. The sum is made in 64 bits so that it cannot overflow.
    return MoveStream(std::int64_t{start} + kColorTableBytes, end);
}

}  // namespace imbrel
