// A buffered byte stream over a file: per-row reads come from the buffer, not from the disk.
#include "hostapp/file_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostapp/host_internals.h"

namespace hostapp {

namespace {

// 64-bit offsets, so that a file larger than 2 GB is measured right where `long` has 32 bits.
int SeekTo(std::FILE* file, std::int64_t offset, int origin) {
#ifdef _WIN32
    return _fseeki64(file, offset, origin);
#else
    return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

std::int64_t Offset(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<std::int64_t>(ftello(file));
#endif
}

}  // namespace

FileStream* FileStream::Create(Host& host, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    // The stream buffers itself; a second buffer in the C library would only copy twice.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::int64_t length = -1;
    if (SeekTo(file, 0, SEEK_END) == 0) length = Offset(file);
    if (length < 0) {
        std::fclose(file);
        return nullptr;
    }
    return host.Inner().Make<FileStream>(host, file, length);
}

FileStream::FileStream(Host& host, std::FILE* file, std::int64_t length)
    : ByteStream(host, length), file_(file), buffer_(kBufferBytes) {}

FileStream::~FileStream() { LastReleased(); }

void FileStream::LastReleased() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    buffer_ = {};
    bufferLength_ = 0;
}

std::int32_t FileStream::ReadFromDisk(std::int64_t position, std::uint8_t* to, std::int32_t count) {
    ++host_.Counts().fileReads;
    if (SeekTo(file_, position, SEEK_SET) != 0) return 0;
    return static_cast<std::int32_t>(std::fread(to, 1, static_cast<std::size_t>(count), file_));
}

std::int32_t FileStream::CopyOut(std::int64_t position, std::uint8_t* to, std::int32_t count) {
    std::int32_t done = 0;
    while (done < count) {
        const std::int64_t at = position + done;
        const std::int64_t bufferEnd = bufferStart_ + bufferLength_;
        if (at >= bufferStart_ && at < bufferEnd) {
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count - done, bufferEnd - at));
            std::memcpy(to + done, buffer_.data() + (at - bufferStart_), static_cast<std::size_t>(n));
            done += n;
            continue;
        }
        const std::int32_t left = count - done;
        if (left >= kBufferBytes) {
            // A read as large as the buffer goes straight to the caller.
            done += ReadFromDisk(at, to + done, left);
            break;
        }
        bufferStart_ = at;
        bufferLength_ = ReadFromDisk(at, buffer_.data(), kBufferBytes);
        if (bufferLength_ == 0) break;
    }
    return done;
}

}  // namespace hostapp
