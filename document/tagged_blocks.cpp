// The walk over the global mask info and the tagged blocks of the layer-and-mask section.
#include "document/tagged_blocks.h"

#include "document/big_endian.h"
#include "document/current_stream.h"
#include "document/format_version.h"

namespace imbrel {
namespace {

constexpr std::uint32_t kLayers16Key = 0x4C793136;  // "Ly16"
constexpr std::uint32_t kLayers32Key = 0x4C793332;  // "Ly32"
constexpr std::int64_t kBlockHeadBytes = 12;        // signature, key, 4-byte data length
constexpr std::int64_t kLargeBlockHeadBytes = 16;   // the same with an 8-byte length

}  // namespace

std::uint32_t LayerBlockKey(std::int16_t bitDepth) noexcept {
    if (bitDepth == 16) return kLayers16Key;
    if (bitDepth == 32) return kLayers32Key;
    return 0;
}

ZelResult FindTaggedBlock(std::int64_t layerInfoEnd, std::int32_t sectionEnd, std::uint32_t key, std::int16_t version,
                          TaggedBlock* block) noexcept {
    *block = TaggedBlock{false, 0, 0};
    if (layerInfoEnd + 4 > sectionEnd) return kZelOk;
    ZelResult result = SetStreamPosition(static_cast<std::int32_t>(layerInfoEnd));
    if (result != kZelOk) return result;
    std::uint32_t maskInfoLength = 0;
    if (ReadBigEndian32(&maskInfoLength) != kZelOk) return kZelErr_ReadFailed;
    std::int64_t stream = layerInfoEnd + 4;
    // Every block moves the walk on by at least its head, so it ends within the section.
    for (std::int64_t next = stream + maskInfoLength; next + kBlockHeadBytes <= sectionEnd;) {
        result = MoveStream(stream, static_cast<std::int32_t>(next));
        if (result != kZelOk) return result;
        std::uint8_t head[kLargeBlockHeadBytes];
        if (ReadStreamBytes(head, kBlockHeadBytes) != kZelOk) return kZelErr_ReadFailed;
        stream = next + kBlockHeadBytes;
        std::uint64_t length = BigEndian32At(head + 8);
        if (version == kLargeVersion && BigEndian32At(head) == kLargeBlockSignature) {
            if (next + kLargeBlockHeadBytes > sectionEnd) return kZelOk;
            if (ReadStreamBytes(head + kBlockHeadBytes, kLargeBlockHeadBytes - kBlockHeadBytes) != kZelOk) {
                return kZelErr_ReadFailed;
            }
            stream = next + kLargeBlockHeadBytes;
            length = BigEndianAt(head + 8, 8);
        }
        if (length > static_cast<std::uint64_t>(sectionEnd - stream)) return kZelOk;
        if (BigEndian32At(head + 4) == key) {
            *block = TaggedBlock{true, static_cast<std::int32_t>(stream), static_cast<std::uint32_t>(length)};
            return kZelOk;
        }
        // The data is padded to a multiple of four bytes.
        next = stream + static_cast<std::int64_t>((length + 3) & ~std::uint64_t{3});
    }
    return kZelOk;
}

}  // namespace imbrel
