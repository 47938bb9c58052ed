// A layer's Unicode name: UTF-16 code units turned into NUL-terminated UTF-8 in a fixed buffer.
#pragma once

#include <cstdint>

namespace imbrel {

// Takes the code units one at a time. An unpaired surrogate becomes U+FFFD; a NUL unit ends the
// name, as does a character without room for it, so a long name is cut at a character boundary.
class Utf8NameBuilder {
public:
    // `capacity` counts the NUL; at least 1.
    Utf8NameBuilder(char* out, int capacity) noexcept;

    // False once the name is complete and further units are not wanted.
    bool Add(std::uint16_t unit) noexcept;
    // Ends the name with its NUL; a high surrogate left waiting becomes U+FFFD.
    void Finish() noexcept;

private:
    bool Put(std::uint32_t codePoint) noexcept;

    char* out_;
    int capacity_;
    int length_ = 0;
    std::uint16_t pendingHigh_ = 0;
    bool complete_ = false;
};

}  // namespace imbrel
