// Byte strings, big-endian numbers and the edits tests make to produced documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace docwriter {

using Bytes = std::vector<std::uint8_t>;

Bytes Be16(std::uint16_t value);
Bytes Be32(std::uint32_t value);

// The first `length` bytes (all of them when there are fewer).
Bytes Truncate(const Bytes& bytes, std::size_t length);

// Replaces bytes from `offset` on; throws std::out_of_range when `with` reaches past the end.
void Overwrite(Bytes& bytes, std::size_t offset, const Bytes& with);

}  // namespace docwriter
