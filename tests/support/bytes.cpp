// Byte strings, big-endian numbers, the edits tests make to produced documents, and files of bytes.
#include "tests/support/bytes.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace docwriter {

// Plain helpers on byte vectors: big-endian numbers, trimming and overwriting of finished
// documents, and whole-file reading and writing. Truncate returns a copy, while Overwrite changes
// its argument in place and keeps its size.
Bytes Be16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Be32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Utf16String(std::u16string_view units) {
    // The count is in code units, so "ab" gives 00 00 00 02 and then four bytes.
    Bytes bytes = Be32(static_cast<std::uint32_t>(units.size()));
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        bytes.push_back(static_cast<std::uint8_t>(unit));
    }
    return bytes;
}

Bytes Be64(std::uint64_t value) {
    Bytes bytes = Be32(static_cast<std::uint32_t>(value >> 32));
    const Bytes low = Be32(static_cast<std::uint32_t>(value));
    bytes.insert(bytes.end(), low.begin(), low.end());
    return bytes;
}

Bytes Truncate(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
}

void Overwrite(Bytes& bytes, std::size_t offset, const Bytes& with) {
    // Checking the offset first keeps the subtraction from wrapping; adding offset and size could
    // overflow.
    if (offset > bytes.size() || with.size() > bytes.size() - offset) {
        throw std::out_of_range("docwriter::Overwrite past the end of the bytes");
    }
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings out errors that buffering would hide until the file closes.
    // A file that could not be opened gives false as well.
    return static_cast<bool>(out.flush());
}

}  // namespace docwriter
