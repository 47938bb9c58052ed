// Inflating zip channels band by band: turns in band order, pieces read for the workers, zlib's memory up front.
#include "rows/zip_band_streams.h"

#include <algorithm>
#include <limits>

#include "document/current_stream.h"
#include "rows/decode_limits.h"

namespace imbrel {
namespace {

// zlib's state and its 32 KB window, with room to spare.
constexpr std::int64_t kArenaBytes = 64 * 1024;
// The least and the most of a stream read at once.
constexpr std::int64_t kSmallestPiece = 16 * 1024;
constexpr std::int64_t kLargestPiece = 256 * 1024;
constexpr std::size_t kAlignment = 16;

}  // namespace

std::int64_t ZipBandStreams::BytesFor(int count, std::int64_t pieceBytes) noexcept {
    return count * (kArenaBytes + pieceBytes);
}

std::int64_t ZipBandStreams::PieceBytesWithin(int count, std::int64_t bytes) noexcept {
    const std::int64_t share = count > 0 ? bytes / count - kArenaBytes : kLargestPiece;
    return std::clamp(share, kSmallestPiece, kLargestPiece);
}

bool ZipBandStreams::Obtain(IZelMemoryBlocks* blocks, int count, std::int64_t pieceBytes) noexcept {
    if (count < 0 || count > kMostStreams) return false;
    pieceBytes_ = pieceBytes;
    const std::int64_t bytes = std::max<std::int64_t>(BytesFor(count, pieceBytes), 1);
    if (bytes > kLargestSize || block_.Obtain(blocks, static_cast<std::int32_t>(bytes)) != 0) return false;
    for (int i = 0; i < count; ++i) {
        std::uint8_t* const share = block_.Bytes() + i * (kArenaBytes + pieceBytes);
        streams_[i].arena = {share, static_cast<std::size_t>(kArenaBytes), 0};
        streams_[i].piece = share + kArenaBytes;
    }
    return true;
}

void* ZipBandStreams::Allocate(void* opaque, unsigned items, unsigned size) {
    Arena& arena = *static_cast<Arena*>(opaque);
    const std::uint64_t bytes = std::uint64_t{items} * size;
    const std::size_t start = (arena.used + kAlignment - 1) / kAlignment * kAlignment;
    if (bytes > arena.size || start > arena.size - bytes) return nullptr;  // zlib reports Z_MEM_ERROR
    arena.used = start + static_cast<std::size_t>(bytes);
    return arena.bytes + start;
}

void ZipBandStreams::Free(void*, void*) {}

bool ZipBandStreams::Start(int index, std::int64_t at, std::int64_t length) noexcept {
    Stream& stream = streams_[index];
    stream.at = at;
    stream.unread = std::max<std::int64_t>(length, 0);
    return stream.inflater.Open({Allocate, Free, &stream.arena}) == kZelOk;
}

void ZipBandStreams::ReadPiece(int index) noexcept {
    Stream& stream = streams_[index];
    stream.pieceBytes = static_cast<std::int32_t>(std::min(stream.unread, pieceBytes_));
    if (stream.pieceBytes == 0) return;
    std::int32_t position = 0;
    stream.readFailed = !CheckedPosition(stream.at, 0, &position) || SetStreamPosition(position) != kZelOk ||
                        ReadStreamBytes(stream.piece, stream.pieceBytes) != kZelOk;
    stream.at += stream.pieceBytes;
    stream.unread -= stream.pieceBytes;
}

ZelResult ZipBandStreams::Input::NextPiece(const std::uint8_t** bytes, std::int32_t* count) noexcept {
    pool_.AskCaller(index_);
    const Stream& stream = streams_.streams_[index_];
    *bytes = stream.piece;
    *count = stream.pieceBytes;
    return stream.readFailed ? kZelErr_ReadFailed : kZelOk;
}

void ZipBandStreams::AwaitTurn(int index, std::int32_t band) noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    turnPassed_.wait(lock, [&] { return streams_[index].turn == band; });
}

ZelResult ZipBandStreams::Inflate(int index, WorkerPool& pool, std::uint8_t* out, std::int32_t count) noexcept {
    Input input(*this, index, pool);
    return streams_[index].inflater.Inflate(input, out, count);
}

ZelResult ZipBandStreams::Finish(int index, WorkerPool& pool) noexcept {
    Input input(*this, index, pool);
    return streams_[index].inflater.Finish(input);
}

void ZipBandStreams::PassTurn(int index, std::int32_t band) noexcept {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streams_[index].turn = band + 1;
    }
    turnPassed_.notify_all();
}

}  // namespace imbrel
