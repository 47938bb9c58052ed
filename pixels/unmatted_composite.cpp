// The matted colour channels read row by row beside their transparency, each from its own place.
#include "pixels/unmatted_composite.h"

#include "document/current_stream.h"
#include "pixels/unmatting.h"
#include "rows/decode_limits.h"

namespace imbrel {

// Opens one ChannelRows for each colour and one for the transparency, each starting where the
// stored bytes of the one before end, then goes down the image while PlaceUnmattedRow pulls the
// rows it needs through a callback. The first failure stays in result and stops the loops, and the
// channels opened are still closed.
ZelResult DecodeUnmattedChannels(const DocumentState& document, const PixelFrame& frame,
                                 const DeliveredLayout& layout, const RowSource& rows, std::int32_t colors) noexcept {
    if (colors < 1 || colors >= kMostUnmattedChannels) return kZelErr_InvalidArgument;
    std::int32_t start = 0;
    ZelResult result = GetStreamPosition(&start);
    ChannelRows channels[kMostUnmattedChannels];
    std::int32_t opened = 0;
    std::int64_t next = start;
    for (std::int32_t i = 0; result == 0 && i <= colors; ++i) {
        RowSource source = rows;
        // The table advances by 2 * decodeRows elements per channel: with 100 rows, channel 2's
        // part begins at element 400.
        if (rows.table != nullptr) source.table = rows.table + 2 * static_cast<std::size_t>(document.decodeRows) * i;
        result = channels[i].Open(document, source, document.decodeRows, document.decodeColumns);
        if (result != 0) break;
        ++opened;
        channels[i].ReadFrom(next);
        next += channels[i].StoredBytes();
    }
    for (std::int32_t r = 0; result == 0 && r < document.decodeRows; ++r) {
        // Samples of 8 and 16 bits have no amounts to stretch.
        PlaceUnmattedRow(frame, layout, colors, r, [&](std::int32_t channel) -> std::uint8_t* {
            // The failure must be kept in result, since PlaceUnmattedRow's own answer is dropped.
            result = channels[channel].ReadNext(document, false, false);
            return result == 0 ? channels[channel].Row() : nullptr;
        });
    }
    if (result == 0) {
        std::int32_t end = 0;
        result = CheckedPosition(next, 0, &end) ? SetStreamPosition(end) : kZelErr_ReadFailed;
    }
    for (std::int32_t i = 0; i < opened; ++i) channels[i].Close();
    return result;
}

}  // namespace imbrel
