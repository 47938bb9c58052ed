// The zlib streams of a layer's zip channels, inflated band after band on worker threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "document/document_state.h"
#include "document/locked_block.h"
#include "workers/worker_pool.h"
#include "rows/zip_stream.h"

namespace imbrel {

// Each stream is inflated by the bands in turn, in band order, each inflating the rows it needs.
// The stream's bytes are read on the calling thread, a piece at a time, when a worker asks for the
// next piece; zlib's memory comes from a block obtained up front, so no worker calls the host.
class ZipBandStreams {
public:
    static constexpr int kMostStreams = kMaxStoredChannels;

    ZipBandStreams() noexcept = default;
    ZipBandStreams(const ZipBandStreams&) = delete;
    ZipBandStreams& operator=(const ZipBandStreams&) = delete;

    // The block bytes `count` streams take when each reads `pieceBytes` at a time.
    static std::int64_t BytesFor(int count, std::int64_t pieceBytes) noexcept;
    // The pieces to read when the streams may take about `bytes` in all: from 16 KB to 256 KB.
    static std::int64_t PieceBytesWithin(int count, std::int64_t bytes) noexcept;

    // On the calling thread, before any band. Room for `count` streams; false when there is none.
    bool Obtain(IZelMemoryBlocks* blocks, int count, std::int64_t pieceBytes) noexcept;
    // Stream `index` is the `length` bytes from stream position `at`; false when zlib cannot start.
    bool Start(int index, std::int64_t at, std::int64_t length) noexcept;
    // On the calling thread, asked by a worker: reads stream `index`'s next piece.
    void ReadPiece(int index) noexcept;

    // On a worker: waits until `band` has its turn on stream `index`, inflates the `count` bytes of
    // the rows it needs into `out` (`Inflate`, as often as it needs, then `Finish` after the
    // stream's last row), and gives the turn to the next band. `pool` takes its requests for bytes.
    void AwaitTurn(int index, std::int32_t band) noexcept;
    ZelResult Inflate(int index, WorkerPool& pool, std::uint8_t* out, std::int32_t count) noexcept;
    ZelResult Finish(int index, WorkerPool& pool) noexcept;
    void PassTurn(int index, std::int32_t band) noexcept;

private:
    // zlib's memory: taken from the stream's share of the block and never given back before the end.
    struct Arena {
        std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        std::size_t used = 0;
    };

    // One stream's input as a worker takes it, through the pool's request to the calling thread.
    class Input final : public ZipInput {
    public:
        Input(ZipBandStreams& streams, int index, WorkerPool& pool) noexcept
            : streams_(streams), index_(index), pool_(pool) {}
        ZelResult NextPiece(const std::uint8_t** bytes, std::int32_t* count) noexcept override;

    private:
        ZipBandStreams& streams_;
        int index_;
        WorkerPool& pool_;
    };

    struct Stream {
        ZipInflater inflater;
        Arena arena;
        std::uint8_t* piece = nullptr;  // the piece read last
        std::int32_t pieceBytes = 0;
        bool readFailed = false;
        std::int64_t at = 0;      // stream position of the first byte not read yet
        std::int64_t unread = 0;  // bytes of the stream not read yet
        std::int32_t turn = 0;    // the band whose turn it is
    };

    static void* Allocate(void* arena, unsigned items, unsigned size);
    static void Free(void* arena, void* address);

    HeldBlock block_;
    std::int64_t pieceBytes_ = 0;
    Stream streams_[kMostStreams];
    std::mutex mutex_;
    std::condition_variable turnPassed_;
};

}  // namespace imbrel
