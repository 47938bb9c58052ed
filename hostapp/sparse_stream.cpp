// Reads from the held pieces of a sparse stream.
#include "hostapp/sparse_stream.h"

#include <algorithm>
#include <cstring>

namespace hostapp {

// Serves reads from the one piece that starts at or before the position; a read never runs on into
// the next piece.
SparseStream::SparseStream(Host& host, SharedPieces pieces, std::int64_t length)
    : ByteStream(host, length), pieces_(std::move(pieces)) {}

std::int32_t SparseStream::CopyOut(std::int64_t position, std::uint8_t* to, std::int32_t count) {
    auto piece = pieces_->upper_bound(position);
    if (piece == pieces_->begin()) return 0;
    --piece;
    // A piece of 50 bytes at 100, read from 120, leaves 30; from 160 it leaves -10, clamped to 0.
    const std::int64_t held = piece->first + static_cast<std::int64_t>(piece->second.size()) - position;
    const auto copied = static_cast<std::int32_t>(std::clamp<std::int64_t>(held, 0, count));
    if (copied > 0) std::memcpy(to, piece->second.data() + (position - piece->first), static_cast<std::size_t>(copied));
    return copied;
}

}  // namespace hostapp
