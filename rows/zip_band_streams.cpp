// Inflating zip channels band by band: turns in band order, pieces read for the workers, zlib's memory up front.
#include "rows/zip_band_streams.h"

#include <algorithm>
#include <limits>
#include <new>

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

// `row` and `failed` are shared between bands and change under `mutex_`; the other fields have no
// lock of their own and rely on turns and on the worker's request to the calling thread.
struct ZipBandStreams::Stream {
    ZipInflater inflater;
    Arena arena;
    std::uint8_t* piece = nullptr;  // the piece read last
    std::int32_t pieceBytes = 0;
    bool readFailed = false;
    std::int64_t at = 0;      // stream position of the first byte not read yet
    std::int64_t unread = 0;  // bytes of the stream not read yet
    std::int32_t row = 0;     // the first row not inflated yet
    bool failed = false;
};

// The streams lie one after the other at the block's start; each takes this share of it, so that the
// arenas after them stay aligned.
const std::int64_t ZipBandStreams::kStreamBytes = (sizeof(Stream) + kAlignment - 1) / kAlignment * kAlignment;

// The streams were built by placement new, so they are destroyed by hand. This runs before
// `block_` is released, while zlib's state in the arenas is still there for `inflateEnd`.
ZipBandStreams::~ZipBandStreams() {
    for (std::int32_t i = 0; i < count_; ++i) streams_[i].~Stream();
}

std::int64_t ZipBandStreams::BytesFor(std::int64_t count, std::int64_t pieceBytes) noexcept {
    return count * (kStreamBytes + kArenaBytes + pieceBytes);
}

std::int64_t ZipBandStreams::PieceBytesWithin(std::int64_t count, std::int64_t bytes) noexcept {
    // For 4 streams in 1 MB: 262144 - 65536 = 196608 bytes a piece. With a small budget the lower
    // bound wins, so the total can exceed `bytes`.
    const std::int64_t share = count > 0 ? bytes / count - kArenaBytes : kLargestPiece;
    return std::clamp(share, kSmallestPiece, kLargestPiece);
}

bool ZipBandStreams::Obtain(IZelMemoryBlocks* blocks, std::int32_t count, std::int64_t pieceBytes,
                            int firstRequest) noexcept {
    if (count < 0 || streams_ != nullptr) return false;
    pieceBytes_ = pieceBytes;
    firstRequest_ = firstRequest;
    // With no streams, one byte is still requested, so `streams_` is set and a second call is
    // refused.
    const std::int64_t bytes = std::max<std::int64_t>(BytesFor(count, pieceBytes), 1);
    if (bytes > kLargestSize || block_.Obtain(blocks, static_cast<std::int32_t>(bytes)) != 0) return false;
    streams_ = reinterpret_cast<Stream*>(block_.Bytes());
    std::uint8_t* share = block_.Bytes() + (count * sizeof(Stream) + kAlignment - 1) / kAlignment * kAlignment;
    // The member itself counts, so the destructor sees just the streams already constructed.
    for (count_ = 0; count_ < count; ++count_) {
        Stream* stream = new (streams_ + count_) Stream;
        stream->arena = {share, static_cast<std::size_t>(kArenaBytes), 0};
        stream->piece = share + kArenaBytes;
        share += kArenaBytes + pieceBytes;
    }
    return true;
}

void* ZipBandStreams::Allocate(void* opaque, unsigned items, unsigned size) {
    Arena& arena = *static_cast<Arena*>(opaque);
    const std::uint64_t bytes = std::uint64_t{items} * size;
    const std::size_t start = (arena.used + kAlignment - 1) / kAlignment * kAlignment;
    // Testing `bytes` against the size first keeps the subtraction from wrapping below zero. With
    // `used` at 100, the next allocation starts at 112.
    if (bytes > arena.size || start > arena.size - bytes) return nullptr;  // zlib reports Z_MEM_ERROR
    arena.used = start + static_cast<std::size_t>(bytes);
    return arena.bytes + start;
}

void ZipBandStreams::Free(void*, void*) {}

bool ZipBandStreams::Start(std::int32_t index, std::int64_t at, std::int64_t length) noexcept {
    Stream& stream = streams_[index];
    stream.at = at;
    stream.unread = std::max<std::int64_t>(length, 0);
    // zlib keeps the arena's address as its opaque pointer, so the Stream must stay where it is
    // while the inflater is open.
    return stream.inflater.Open({Allocate, Free, &stream.arena}) == kZelOk;
}

void ZipBandStreams::ReadPiece(std::int32_t index) noexcept {
    Stream& stream = streams_[index];
    stream.pieceBytes = static_cast<std::int32_t>(std::min(stream.unread, pieceBytes_));
    if (stream.pieceBytes == 0) return;
    std::int32_t position = 0;
    // Streams share one document position, so it is set anew before each piece; another stream may
    // have been read in between.
    stream.readFailed = !CheckedPosition(stream.at, 0, &position) || SetStreamPosition(position) != kZelOk ||
                        ReadStreamBytes(stream.piece, stream.pieceBytes) != kZelOk;
    stream.at += stream.pieceBytes;
    stream.unread -= stream.pieceBytes;
}

ZelResult ZipBandStreams::Input::NextPiece(const std::uint8_t** bytes, std::int32_t* count) noexcept {
    // Must come before the fields are read: `ReadPiece` fills them on the calling thread in answer
    // to this request. The previous piece is overwritten, which is fine as zlib has used it up by
    // then.
    pool_.AskCaller(streams_.firstRequest_ + index_);
    const Stream& stream = streams_.streams_[index_];
    *bytes = stream.piece;
    *count = stream.pieceBytes;
    return stream.readFailed ? kZelErr_ReadFailed : kZelOk;
}

bool ZipBandStreams::AwaitRow(std::int32_t index, std::int32_t row) noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    const Stream& stream = streams_[index];
    // The match is exact: a band starting at row 16 wakes only once `PassOn` hands over 16, so
    // each `next` must be the first row of a band that waits.
    passedOn_.wait(lock, [&] { return stream.failed || stream.row == row; });
    return !stream.failed;
}

ZelResult ZipBandStreams::Inflate(std::int32_t index, WorkerPool& pool, std::uint8_t* out,
                                  std::int32_t count) noexcept {
    Input input(*this, index, pool);
    // Runs without the lock, as the turn gained through `AwaitRow` keeps other bands off this
    // inflater.
    return streams_[index].inflater.Inflate(input, out, count);
}

ZelResult ZipBandStreams::Finish(std::int32_t index, WorkerPool& pool) noexcept {
    Input input(*this, index, pool);
    return streams_[index].inflater.Finish(input);
}

void ZipBandStreams::PassOn(std::int32_t index, std::int32_t next, bool failed) noexcept {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streams_[index].row = next;
        // Failure sticks: a later successful pass cannot clear it, nor undo `FailAll`.
        streams_[index].failed = streams_[index].failed || failed;
    }
    // One condition serves every stream and row, so all waiters are woken to check their own;
    // waking one might pick the wrong band.
    passedOn_.notify_all();
}

void ZipBandStreams::FailAll() noexcept {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // `row` stays as it is; `failed` alone ends the wait, and `AwaitRow` then returns false.
        for (std::int32_t i = 0; i < count_; ++i) streams_[i].failed = true;
    }
    passedOn_.notify_all();
}

}  // namespace imbrel
