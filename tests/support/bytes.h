// Byte strings, big-endian numbers, the edits tests make to produced documents, and files of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace docwriter {

using Bytes = std::vector<std::uint8_t>;

Bytes Be16(std::uint16_t value);
Bytes Be32(std::uint32_t value);
// A string of UTF-16 code units as documents store one: a 4-byte count, then the big-endian units.
Bytes Utf16String(std::u16string_view units);
Bytes Be64(std::uint64_t value);

// The first `length` bytes (all of them when there are fewer).
Bytes Truncate(const Bytes& bytes, std::size_t length);

// Replaces bytes from `offset` on; throws std::out_of_range when `with` reaches past the end.
void Overwrite(Bytes& bytes, std::size_t offset, const Bytes& with);

// The whole file; empty when it cannot be read.
Bytes ReadFile(const std::filesystem::path& path);
// Makes the bytes the whole file; false when they could not all be written.
bool WriteFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace docwriter
