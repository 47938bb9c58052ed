// Appends big-endian numbers and byte strings to a growing document.
#include "tests/support/byte_sink.h"

#include <stdexcept>
#include <string>

namespace docwriter {

// Writes numbers highest byte first at the end of the buffer, or over bytes already there, which
// lets a length be filled in once its content is known.
void ByteSink::U16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(value));
}

void ByteSink::U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value >> 16));
    U16(static_cast<std::uint16_t>(value));
}

void ByteSink::Unsigned(std::uint64_t value, std::size_t width) {
    bytes_.resize(bytes_.size() + width);
    Patch(bytes_.size() - width, value, width);
}

void ByteSink::Patch32(std::size_t offset, std::uint32_t value) { Patch(offset, value, 4); }

void ByteSink::Patch(std::size_t offset, std::uint64_t value, std::size_t width) {
    // Shifting a 64-bit value by 64 is undefined, so width 8 skips the check. At width 2, 70000
    // leaves 1 after the shift and throws.
    if (width < 8 && value >> (8 * width) != 0) {
        throw std::length_error("docwriter: a number does not fit its " + std::to_string(width) + " bytes");
    }
    for (std::size_t i = 0; i < width; ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

}  // namespace docwriter
