// The tagged blocks after the layer info of the layer-and-mask section, where documents of 16 and
// 32 bits keep their layers.
#pragma once

#include <cstdint>

#include "host/zel_abi.h"

namespace imbrel {

// Where a block's data lies in the document.
struct TaggedBlock {
    bool found;
    std::int32_t data;    // its first byte
    std::uint32_t length;
};

// The key of the block that holds the layers of a document of this depth ("Ly16", "Ly32"); 0 when
// such a document keeps its layers in the layer info only.
std::uint32_t LayerBlockKey(std::int16_t bitDepth) noexcept;

// Walks from `layerInfoEnd`, the first byte after the layer info, over the global mask info and
// the tagged blocks after it, up to `sectionEnd`, for the first block of `key`. In a document of
// the large version a block signed "IMB8" has an 8-byte length. A block whose data reaches past
// the section's end ends the walk, as does a section without room for another block's head. 0
// (found or not), kZelErr_ReadFailed for a failed read, or the host's position result.
ZelResult FindTaggedBlock(std::int64_t layerInfoEnd, std::int32_t sectionEnd, std::uint32_t key, std::int16_t version,
                          TaggedBlock* block) noexcept;

}  // namespace imbrel
