// One channel, row by row, through its two row buffers.
#include "pixels/channel_decoding.h"

namespace imbrel {

ZelResult DecodeChannel(const DocumentState& document, const PixelFrame& frame, const SampleTarget& target,
                        const RowSource& source) noexcept {
    ChannelRows rows;
    ZelResult result = rows.Open(document, source, document.decodeRows, document.decodeColumns);
    // Rows placed nowhere, and bitmap rows delivered as their bits, need no decoding.
    const bool asStored = target.placement == Placement::CopyBits || target.placement == Placement::Skip;
    for (std::int32_t r = 0; result == 0 && r < document.decodeRows; ++r) {
        result = rows.ReadNext(document, target.amounts, asStored);
        if (result == 0) PlaceChannelRow(frame, target, r, rows.Row(), document.decodeColumns, 0);
    }
    rows.Close();
    return result;
}

}  // namespace imbrel
