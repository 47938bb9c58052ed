// Decoding the composite's matted colour channels and their transparency together, row by row.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "pixels/delivered_layout.h"
#include "pixels/placement.h"
#include "rows/channel_rows.h"

namespace imbrel {

// Decodes the composite's channels 0 to `colors` (UnmattedColors) into `frame`, each image row of
// all of them in turn, so that every colour row is un-matted against its transparency row before
// it is placed; a row buffer or two per channel, whatever the image's height. CurrentStream
// stands at channel 0's first row, `rows` says how the rows are stored (the table of every
// channel, channel 0's first). On success the stream stands after the transparency's last row,
// where the next channel's rows begin. The first row that cannot be read ends it with its result.
ZelResult DecodeUnmattedChannels(const DocumentState& document, const PixelFrame& frame,
                                 const DeliveredLayout& layout, const RowSource& rows, std::int32_t colors) noexcept;

}  // namespace imbrel
