// A channel's rows inflated from the zlib stream that follows its compression word.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "document/locked_block.h"
#include "host/zel_object_services.h"

namespace imbrel {

// Where an inflater's input comes from, a piece at a time.
class ZipInput {
public:
    // The next piece of the stream in *bytes and *count; a count of 0 when the stream's bytes are
    // used up. kZelErr_ReadFailed when they cannot be read.
    virtual ZelResult NextPiece(const std::uint8_t** bytes, std::int32_t* count) noexcept = 0;

protected:
    ~ZipInput() = default;
};

// zlib's inflation of one stream, with zlib's memory where the caller says.
class ZipInflater {
public:
    struct Memory {
        alloc_func allocate;
        free_func free;
        void* opaque;
    };

    ZipInflater() noexcept = default;
    ZipInflater(const ZipInflater&) = delete;
    ZipInflater& operator=(const ZipInflater&) = delete;
    ~ZipInflater() { Close(); }

    // kZelErr_NoMemory when zlib is refused its memory.
    ZelResult Open(const Memory& memory) noexcept;
    // The next `count` inflated bytes into `out`. kZelErr_ReadFailed when the stream is not valid
    // or ends, or its bytes do, before them; kZelErr_NoMemory when zlib is refused memory. What
    // the stream holds beyond the bytes asked for is never inflated.
    ZelResult Inflate(ZipInput& input, std::uint8_t* out, std::int32_t count) noexcept;
    // After the last bytes wanted: the stream's end and its check value are read as far as no
    // more output is needed. kZelErr_ReadFailed when they show damage or the stream's bytes end
    // before them; a stream that goes on with more data is left there.
    ZelResult Finish(ZipInput& input) noexcept;
    void Close() noexcept;

private:
    // The next piece of input when zlib has used up the last one.
    ZelResult Refill(ZipInput& input) noexcept;

    z_stream stream_{};
    bool open_ = false;
    bool ended_ = false;
};

// A stream read from where CurrentStream stands, through the host: zlib's memory from its
// allocator, the input in bounded pieces in one of its blocks.
class ZipStream final : private ZipInput {
public:
    ZipStream() noexcept = default;
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;
    ~ZipStream() { Close(); }

    // Starts inflating the `length` bytes of the stream; nothing after them is ever read.
    // kZelErr_NoMemory when the allocator or the blocks refuse, with nothing left obtained.
    ZelResult Open(IZelAllocator* allocator, IZelMemoryBlocks* blocks, std::int64_t length) noexcept;
    ZelResult Inflate(std::uint8_t* out, std::int32_t count) noexcept { return inflater_.Inflate(*this, out, count); }
    ZelResult Finish() noexcept { return inflater_.Finish(*this); }
    void Close() noexcept;

private:
    ZelResult NextPiece(const std::uint8_t** bytes, std::int32_t* count) noexcept override;

    ZipInflater inflater_;
    HeldBlock input_;
    std::int32_t inputCapacity_ = 0;
    std::int64_t unread_ = 0;  // bytes of the stream not read from the document yet
};

}  // namespace imbrel
