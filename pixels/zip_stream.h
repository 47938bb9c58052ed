// A channel's rows inflated from the zlib stream that follows its compression word.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "host/zel_object_services.h"

namespace imbrel {

class ZipStream {
public:
    ZipStream() noexcept = default;
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;
    ~ZipStream() { Close(); }

    // Starts inflating the `length` bytes of the stream from where CurrentStream stands; nothing
    // after them is ever read. zlib's memory comes from `allocator`, the input buffer from `blocks`:
    // kZelErr_NoMemory when either refuses, with nothing left obtained.
    ZelResult Open(IZelAllocator* allocator, IZelMemoryBlocks* blocks, std::int64_t length) noexcept;
    // The next `count` inflated bytes into `out`. kZelErr_ReadFailed when the stream is not valid
    // or ends, or its bytes do, before them; kZelErr_NoMemory when zlib is refused memory. What
    // the stream holds beyond the bytes asked for is never inflated.
    ZelResult Inflate(std::uint8_t* out, std::int32_t count) noexcept;
    // After the last bytes wanted: the stream's end and its check value are read as far as no
    // more output is needed. kZelErr_ReadFailed when they show damage or the stream's bytes end
    // before them; a stream that goes on with more data is left there.
    ZelResult Finish() noexcept;
    void Close() noexcept;

private:
    // Reads the next piece of the stream when zlib has used up the last one.
    ZelResult Refill() noexcept;

    z_stream stream_{};
    bool open_ = false;
    bool ended_ = false;
    IZelMemoryBlocks* blocks_ = nullptr;
    ZelBlock inputBlock_ = 0;
    std::uint8_t* input_ = nullptr;
    std::int32_t inputCapacity_ = 0;
    std::int64_t unread_ = 0;  // bytes of the stream not read from the document yet
};

}  // namespace imbrel
