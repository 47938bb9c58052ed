// A byte stream reading straight from shared bytes in memory.
#include "hostapp/memory_stream.h"

#include <cstring>

namespace hostapp {

MemoryStream::MemoryStream(Host& host, SharedBytes bytes)
    : ByteStream(host, static_cast<std::int64_t>(bytes->size())), bytes_(std::move(bytes)) {}

std::int32_t MemoryStream::CopyOut(std::int64_t position, std::uint8_t* to, std::int32_t count) {
    std::memcpy(to, bytes_->data() + position, static_cast<std::size_t>(count));
    return count;
}

}  // namespace hostapp
