// The walk over the tagged blocks a layer record holds after its name.
#pragma once

#include <cstdint>

#include "document/supplementary_data.h"

namespace imbrel {

// One block's data, read at offsets inside it only.
class BlockData {
public:
    BlockData(SupplementaryData& extra, std::int64_t start, std::int64_t length) noexcept
        : extra_(extra), start_(start), length_(length) {}

    std::int64_t Length() const noexcept { return length_; }
    // The stream position of the block's first byte.
    std::int64_t StreamPosition() const noexcept { return extra_.StreamPosition(start_); }
    // `count` bytes at `offset`; kZelErr_ReadFailed when they do not lie inside the block.
    ZelResult Read(std::int64_t offset, void* buffer, std::int32_t count) noexcept;
    // Up to `capacity` bytes from the block's start: as many as it holds. 0 or the read's failure.
    ZelResult ReadLeading(void* buffer, std::int32_t capacity, std::int32_t* count) noexcept;

private:
    SupplementaryData& extra_;
    std::int64_t start_;
    std::int64_t length_;
};

// Handed every block the walk finds, in order.
class RecordBlockVisitor {
public:
    // A failure ends the walk with it.
    virtual ZelResult Visit(std::uint32_t key, BlockData& data) noexcept = 0;

protected:
    ~RecordBlockVisitor() = default;
};

// Walks from the data's current offset to its end. Each block is a signature ("IMBR"; in a
// version-2 document also "IMB8", whose length has 8 bytes), a key, a big-endian length n and n
// bytes, with the next block right after them. The walk stops at the data's end, at a block that
// does not fit in it and at any other signature. 0, a failed read's result or the visitor's.
ZelResult WalkRecordBlocks(SupplementaryData& extra, std::int16_t version, RecordBlockVisitor& visitor) noexcept;

}  // namespace imbrel
