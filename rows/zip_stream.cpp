// Inflation through zlib, and the stream of a channel fed from the document in bounded pieces.
#include "rows/zip_stream.h"

#include <algorithm>
#include <limits>

#include "document/current_stream.h"

namespace imbrel {
namespace {

// The most of the stream read at once: reads stay few without a buffer the size of the channel.
constexpr std::int64_t kInputPiece = 64 * 1024;

voidpf AllocateForZlib(voidpf allocator, uInt items, uInt size) {
    const std::uint64_t bytes = std::uint64_t{items} * size;
    if (bytes > std::numeric_limits<std::uint32_t>::max()) return Z_NULL;
    return static_cast<IZelAllocator*>(allocator)->Allocate(static_cast<std::uint32_t>(bytes));
}

void FreeForZlib(voidpf allocator, voidpf address) { static_cast<IZelAllocator*>(allocator)->Free(address); }

}  // namespace

ZelResult ZipInflater::Open(const Memory& memory) noexcept {
    Close();
    stream_ = z_stream{};
    stream_.zalloc = memory.allocate;
    stream_.zfree = memory.free;
    stream_.opaque = memory.opaque;
    const int started = inflateInit(&stream_);
    if (started != Z_OK) return started == Z_MEM_ERROR ? kZelErr_NoMemory : kZelErr_ReadFailed;
    open_ = true;
    return kZelOk;
}

ZelResult ZipInflater::Refill(ZipInput& input) noexcept {
    if (stream_.avail_in != 0) return kZelOk;
    const std::uint8_t* bytes = nullptr;
    std::int32_t count = 0;
    if (input.NextPiece(&bytes, &count) != kZelOk) return kZelErr_ReadFailed;
    stream_.next_in = const_cast<Bytef*>(bytes);  // zlib never writes its input
    stream_.avail_in = static_cast<uInt>(std::max(count, 0));
    return kZelOk;
}

ZelResult ZipInflater::Inflate(ZipInput& input, std::uint8_t* out, std::int32_t count) noexcept {
    if (count <= 0) return kZelOk;
    if (!open_ || ended_) return kZelErr_ReadFailed;
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(count);
    // Every round reads input, inflates some of it, or ends: zlib answers Z_BUF_ERROR when it can
    // make no progress, which here means the stream's bytes are used up.
    while (stream_.avail_out > 0) {
        if (Refill(input) != kZelOk) return kZelErr_ReadFailed;
        const int status = inflate(&stream_, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            ended_ = true;
            return stream_.avail_out == 0 ? kZelOk : kZelErr_ReadFailed;
        }
        if (status == Z_MEM_ERROR) return kZelErr_NoMemory;
        if (status != Z_OK) return kZelErr_ReadFailed;
    }
    return kZelOk;
}

ZelResult ZipInflater::Finish(ZipInput& input) noexcept {
    if (!open_ || ended_) return kZelOk;
    // No room for output: zlib reads on only through what produces none.
    std::uint8_t none = 0;
    stream_.next_out = &none;
    stream_.avail_out = 0;
    for (;;) {
        if (Refill(input) != kZelOk) return kZelErr_ReadFailed;
        const int status = inflate(&stream_, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            ended_ = true;
            return kZelOk;
        }
        if (status == Z_MEM_ERROR) return kZelErr_NoMemory;
        // Stuck with input left: the next bytes are data beyond the rows, which are not wanted.
        if (status == Z_BUF_ERROR && stream_.avail_in > 0) return kZelOk;
        if (status != Z_OK) return kZelErr_ReadFailed;
    }
}

void ZipInflater::Close() noexcept {
    if (open_) inflateEnd(&stream_);
    open_ = false;
    ended_ = false;
}

ZelResult ZipStream::Open(IZelAllocator* allocator, IZelMemoryBlocks* blocks, std::int64_t length) noexcept {
    Close();
    if (allocator == nullptr) return kZelErr_NoMemory;
    unread_ = std::max<std::int64_t>(length, 0);
    const auto capacity = static_cast<std::int32_t>(std::clamp<std::int64_t>(unread_, 1, kInputPiece));
    if (input_.Obtain(blocks, capacity) != kZelOk) return kZelErr_NoMemory;
    inputCapacity_ = capacity;
    const ZelResult started = inflater_.Open({AllocateForZlib, FreeForZlib, allocator});
    if (started != kZelOk) Close();
    return started;
}

ZelResult ZipStream::NextPiece(const std::uint8_t** bytes, std::int32_t* count) noexcept {
    *bytes = input_.Bytes();
    *count = 0;
    if (unread_ == 0) return kZelOk;
    const auto piece = static_cast<std::int32_t>(std::min<std::int64_t>(unread_, inputCapacity_));
    if (ReadStreamBytes(input_.Bytes(), piece) != kZelOk) return kZelErr_ReadFailed;
    unread_ -= piece;
    *count = piece;
    return kZelOk;
}

void ZipStream::Close() noexcept {
    inflater_.Close();
    input_.GiveBack();
}

}  // namespace imbrel
