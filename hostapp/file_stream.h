// A byte stream over a file on disk, read through a buffer of its own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "hostapp/byte_stream.h"

namespace hostapp {

class FileStream final : public ByteStream {
public:
    static constexpr std::int32_t kBufferBytes = 64 * 1024;

    // A new stream with one reference; none when the file cannot be opened.
    static FileStream* Create(Host& host, const std::string& path);

    FileStream(Host& host, std::FILE* file, std::int64_t length);
    ~FileStream() override;

protected:
    std::int32_t CopyOut(std::int64_t position, std::uint8_t* to, std::int32_t count) override;
    void LastReleased() override;

private:
    std::int32_t ReadFromDisk(std::int64_t position, std::uint8_t* to, std::int32_t count);

    std::FILE* file_;
    std::vector<std::uint8_t> buffer_;
    std::int64_t bufferStart_ = 0;
    std::int32_t bufferLength_ = 0;
};

}  // namespace hostapp
