// Reads big-endian fields from a block's bytes in memory, never past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "document/big_endian.h"

namespace imbrel {

// Every read takes the field and moves on when it fits in the bytes left; otherwise it returns
// false and leaves the output and the position as they were.
class BlockCursor {
public:
    BlockCursor(const std::uint8_t* data, std::size_t length) noexcept : data_(data), left_(length) {}

    std::size_t Left() const noexcept { return left_; }

    bool Skip(std::size_t count) noexcept {
        if (count > left_) return false;
        data_ += count;
        left_ -= count;
        return true;
    }
    // The next `count` bytes, in place.
    bool Take(std::size_t count, const std::uint8_t** bytes) noexcept {
        if (count > left_) return false;
        *bytes = data_;
        return Skip(count);
    }
    // Whether the bytes left begin with these four, without moving.
    bool StartsWith(std::uint32_t four) const noexcept { return left_ >= 4 && BigEndian32At(data_) == four; }

    bool U8(std::uint8_t* value) noexcept {
        if (left_ < 1) return false;
        *value = *data_;
        return Skip(1);
    }
    bool U16(std::uint16_t* value) noexcept {
        if (left_ < 2) return false;
        *value = BigEndian16At(data_);
        return Skip(2);
    }
    bool I16(std::int16_t* value) noexcept {
        std::uint16_t bits = 0;
        if (!U16(&bits)) return false;
        *value = static_cast<std::int16_t>(bits);
        return true;
    }
    bool U32(std::uint32_t* value) noexcept {
        if (left_ < 4) return false;
        *value = BigEndian32At(data_);
        return Skip(4);
    }
    bool I32(std::int32_t* value) noexcept {
        std::uint32_t bits = 0;
        if (!U32(&bits)) return false;
        *value = static_cast<std::int32_t>(bits);
        return true;
    }
    bool F32(float* value) noexcept {
        std::uint32_t bits = 0;
        if (!U32(&bits)) return false;
        std::memcpy(value, &bits, sizeof *value);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

}  // namespace imbrel
