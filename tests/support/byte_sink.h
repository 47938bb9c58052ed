// Appends big-endian numbers and byte strings to a growing document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "tests/support/bytes.h"

namespace docwriter {

class ByteSink {
public:
    void U8(std::uint8_t value) { bytes_.push_back(value); }
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    // An unsigned number in `width` bytes (2, 4 or 8); throws std::length_error when it does not fit.
    void Unsigned(std::uint64_t value, std::size_t width);
    void Append(const std::uint8_t* data, std::size_t length) { bytes_.insert(bytes_.end(), data, data + length); }
    void Append(const Bytes& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void Fill(std::size_t length, std::uint8_t value) { bytes_.insert(bytes_.end(), length, value); }

    std::size_t size() const { return bytes_.size(); }
    // Rewrites a 32-bit number written earlier, e.g. a length once the section is complete.
    void Patch32(std::size_t offset, std::uint32_t value);
    void Patch(std::size_t offset, std::uint64_t value, std::size_t width);
    void Cut(std::size_t size) { bytes_.resize(size); }
    void Reserve(std::size_t size) { bytes_.reserve(size); }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

}  // namespace docwriter
