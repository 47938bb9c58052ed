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

// Each stream is inflated by the bands in turn, in the order of its rows: a band waits until the rows before
// its own are inflated, inflates its rows, and passes the stream on. The stream's bytes are read on the
// calling thread, a piece at a time, when a worker asks for the next piece; zlib's memory comes from a block
// obtained up front, so no worker calls the host.
class ZipBandStreams {
public:
    ZipBandStreams() noexcept = default;
    ~ZipBandStreams();
    ZipBandStreams(const ZipBandStreams&) = delete;
    ZipBandStreams& operator=(const ZipBandStreams&) = delete;

    // The block bytes `count` streams take when each reads `pieceBytes` at a time.
    static std::int64_t BytesFor(std::int64_t count, std::int64_t pieceBytes) noexcept;
    // The pieces to read when the streams may take about `bytes` in all: from 16 KB to 256 KB.
    static std::int64_t PieceBytesWithin(std::int64_t count, std::int64_t bytes) noexcept;

    // On the calling thread, before any band. Room for `count` streams; false when there is none. A worker
    // asks the calling thread for stream i's next piece with the request `firstRequest` + i.
    bool Obtain(IZelMemoryBlocks* blocks, std::int32_t count, std::int64_t pieceBytes, int firstRequest) noexcept;
    // Stream `index` is the `length` bytes from stream position `at`; false when zlib cannot start.
    bool Start(std::int32_t index, std::int64_t at, std::int64_t length) noexcept;
    // On the calling thread, asked by a worker: reads stream `index`'s next piece.
    void ReadPiece(std::int32_t index) noexcept;

    // On a worker with rows to inflate (a band with none stays away, as another band may begin at the same
    // row): waits until stream `index` has inflated the rows before row `row` (or failed: false),
    // inflates the `count` bytes of the rows it needs into `out` (`Inflate`, as often as it needs, then
    // `Finish` after the stream's last row), and passes the stream on to the band whose rows start at `next`,
    // marking it failed when `failed` is set. `pool` takes its requests for bytes.
    bool AwaitRow(std::int32_t index, std::int32_t row) noexcept;
    ZelResult Inflate(std::int32_t index, WorkerPool& pool, std::uint8_t* out, std::int32_t count) noexcept;
    ZelResult Finish(std::int32_t index, WorkerPool& pool) noexcept;
    void PassOn(std::int32_t index, std::int32_t next, bool failed) noexcept;
    // Marks every stream failed, so that no band waits for a turn that will not come.
    void FailAll() noexcept;

private:
    // zlib's memory: taken from the stream's share of the block and never given back before the end.
    struct Arena {
        std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    struct Stream;
    static const std::int64_t kStreamBytes;  // a Stream's share of the block
    // One stream's input as a worker takes it, through the pool's request to the calling thread.
    class Input final : public ZipInput {
    public:
        Input(ZipBandStreams& streams, std::int32_t index, WorkerPool& pool) noexcept
            : streams_(streams), index_(index), pool_(pool) {}
        ZelResult NextPiece(const std::uint8_t** bytes, std::int32_t* count) noexcept override;

    private:
        ZipBandStreams& streams_;
        std::int32_t index_;
        WorkerPool& pool_;
    };

    static void* Allocate(void* arena, unsigned items, unsigned size);
    static void Free(void* arena, void* address);

    HeldBlock block_;
    std::int64_t pieceBytes_ = 0;
    int firstRequest_ = 0;
    Stream* streams_ = nullptr;  // in the block, before the arenas and pieces
    std::int32_t count_ = 0;
    std::mutex mutex_;
    std::condition_variable passedOn_;
};

}  // namespace imbrel
