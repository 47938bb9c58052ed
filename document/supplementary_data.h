// A layer record's supplementary ("extra") data in the document stream, read piece by piece.
#pragma once

#include <cstdint>

#include "host/zel_abi.h"

namespace imbrel {

// Every read lies inside the data, and the stream is moved only when a read does not start where
// the previous one ended. The stream stands at the data's first byte when this is made.
class SupplementaryData {
public:
    SupplementaryData(std::int64_t start, std::int64_t length) noexcept : start_(start), length_(length) {}

    // Bytes not yet passed; negative once a length inside the data pointed beyond its end.
    std::int64_t Remaining() const noexcept { return length_ - offset_; }
    std::int64_t Offset() const noexcept { return offset_; }
    // The stream position of the byte at `offset`.
    std::int64_t StreamPosition(std::int64_t offset) const noexcept { return start_ + offset; }
    void SkipTo(std::int64_t offset) noexcept { offset_ = offset; }

    // kZelErr_ReadFailed for bytes beyond the data, or the stream's own result.
    ZelResult Read(void* buffer, std::int32_t count) noexcept;
    ZelResult ReadBigEndian32(std::uint32_t* value) noexcept;
    // Leaves the stream at the end of the data.
    ZelResult Finish() noexcept;

private:
    std::int64_t start_;
    std::int64_t length_;
    std::int64_t offset_ = 0;
    std::int64_t streamOffset_ = 0;
};

}  // namespace imbrel
