// Decoding every row of one channel of the image into its place in the image block.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "rows/channel_rows.h"
#include "pixels/placement.h"

namespace imbrel {

// Reads the channel's `decodeRows` rows of `decodeColumns` pixels from where CurrentStream stands,
// stored as `source` says, and places each at `target`. The first row that cannot be read ends it
// with its result.
ZelResult DecodeChannel(const DocumentState& document, const PixelFrame& frame, const SampleTarget& target,
                        const RowSource& source) noexcept;

}  // namespace imbrel
