// Inflation through zlib with the host's allocator, fed from the document in bounded pieces.
#include "pixels/zip_stream.h"

#include <algorithm>
#include <limits>

#include "document/current_stream.h"
#include "document/locked_block.h"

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

ZelResult ZipStream::Open(IZelAllocator* allocator, IZelMemoryBlocks* blocks, std::int64_t length) noexcept {
    Close();
    if (allocator == nullptr) return kZelErr_NoMemory;
    unread_ = std::max<std::int64_t>(length, 0);
    const auto capacity = static_cast<std::int32_t>(std::clamp<std::int64_t>(unread_, 1, kInputPiece));
    void* address = nullptr;
    if (ObtainLockedBlock(blocks, capacity, &inputBlock_, &address) != kZelOk) return kZelErr_NoMemory;
    blocks_ = blocks;
    input_ = static_cast<std::uint8_t*>(address);
    inputCapacity_ = capacity;
    stream_ = z_stream{};
    stream_.zalloc = AllocateForZlib;
    stream_.zfree = FreeForZlib;
    stream_.opaque = allocator;
    const int started = inflateInit(&stream_);
    if (started != Z_OK) {
        Close();
        return started == Z_MEM_ERROR ? kZelErr_NoMemory : kZelErr_ReadFailed;
    }
    open_ = true;
    return kZelOk;
}

ZelResult ZipStream::Refill() noexcept {
    if (stream_.avail_in != 0 || unread_ == 0) return kZelOk;
    const auto piece = static_cast<std::int32_t>(std::min<std::int64_t>(unread_, inputCapacity_));
    if (ReadStreamBytes(input_, piece) != kZelOk) return kZelErr_ReadFailed;
    unread_ -= piece;
    stream_.next_in = input_;
    stream_.avail_in = static_cast<uInt>(piece);
    return kZelOk;
}

ZelResult ZipStream::Inflate(std::uint8_t* out, std::int32_t count) noexcept {
    if (count <= 0) return kZelOk;
    if (!open_ || ended_) return kZelErr_ReadFailed;
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(count);
    // Every round reads input, inflates some of it, or ends: zlib answers Z_BUF_ERROR when it can
    // make no progress, which here means the stream's bytes are used up.
    while (stream_.avail_out > 0) {
        if (Refill() != kZelOk) return kZelErr_ReadFailed;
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

ZelResult ZipStream::Finish() noexcept {
    if (!open_ || ended_) return kZelOk;
    // No room for output: zlib reads on only through what produces none.
    std::uint8_t none = 0;
    stream_.next_out = &none;
    stream_.avail_out = 0;
    for (;;) {
        if (Refill() != kZelOk) return kZelErr_ReadFailed;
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

void ZipStream::Close() noexcept {
    if (open_) inflateEnd(&stream_);
    open_ = false;
    ended_ = false;
    if (inputBlock_ != 0) {
        blocks_->UnlockBlock(inputBlock_);
        blocks_->FreeBlock(inputBlock_);
    }
    inputBlock_ = 0;
    input_ = nullptr;
}

}  // namespace imbrel
