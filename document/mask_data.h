// The fields of a layer record's mask data: both rectangles, their default colours and flags, and
// the densities among its parameters.
#pragma once

#include <cstdint>

#include "document/document_state.h"

namespace imbrel {

// Bytes of mask data that hold every field read: both parts and every parameter.
constexpr std::int32_t kMaskDataBytesRead = 55;
// The first rectangle, default colour and flags.
constexpr std::int32_t kFirstMaskBytes = 18;

// Fills the mask fields from the first `count` bytes of mask data whose length is `length`
// (count <= length, at least kFirstMaskBytes); a field that does not lie within them keeps its value.
void ReadMaskFields(LayerRecord& record, const std::uint8_t* bytes, std::int32_t count, std::uint32_t length) noexcept;

}  // namespace imbrel
