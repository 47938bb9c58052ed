// Appends big-endian numbers and byte strings to a growing document.
#include "tests/support/byte_sink.h"

namespace docwriter {

void ByteSink::U16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(value));
}

void ByteSink::U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value >> 16));
    U16(static_cast<std::uint16_t>(value));
}

void ByteSink::Patch32(std::size_t offset, std::uint32_t value) {
    bytes_.at(offset) = static_cast<std::uint8_t>(value >> 24);
    bytes_.at(offset + 1) = static_cast<std::uint8_t>(value >> 16);
    bytes_.at(offset + 2) = static_cast<std::uint8_t>(value >> 8);
    bytes_.at(offset + 3) = static_cast<std::uint8_t>(value);
}

}  // namespace docwriter
