// Big-endian fields read one after another from a block's data, never past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/bytes.h"

namespace composeref {

// Once a field would run past the end, the reader has failed: that field and every later one read
// as 0 (or empty), and Ok() says so.
class FieldReader {
public:
    explicit FieldReader(const docwriter::Bytes& data) : data_(data) {}

    bool Ok() const { return ok_; }
    std::size_t Left() const { return ok_ ? data_.size() - at_ : 0; }
    // Whether the next bytes are these; nothing is read.
    bool NextAre(std::string_view bytes) const;

    std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Take(2)); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Take(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32();
    std::string Text(std::uint64_t count);
    void Skip(std::uint64_t count);

private:
    // `count` bytes (at most 4) as one big-endian number.
    std::uint32_t Take(std::size_t count);
    bool Fits(std::uint64_t count);

    const docwriter::Bytes& data_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace composeref
