// UTF-16 to UTF-8 for layer names, cut at a character boundary where the buffer ends.
#include "document/unicode_name.h"

namespace imbrel {
namespace {

// Builds the name one UTF-16 unit at a time. Add holds back a high surrogate until the next unit
// shows whether it has a partner, and Put encodes each finished code point into the buffer. Finish
// must come last, as only it settles a waiting surrogate and writes the NUL.
constexpr std::uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(std::uint16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint16_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

Utf8NameBuilder::Utf8NameBuilder(char* out, int capacity) noexcept : out_(out), capacity_(capacity) {}

bool Utf8NameBuilder::Add(std::uint16_t unit) noexcept {
    if (complete_) return false;
    if (pendingHigh_ != 0) {
        const std::uint16_t high = pendingHigh_;
        pendingHigh_ = 0;
        if (IsLowSurrogate(unit)) {
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            return Put(0x10000 + ((std::uint32_t{high} - 0xD800) << 10) + (std::uint32_t{unit} - 0xDC00));
        }
        // The waiting surrogate had no partner, but the present unit still has to be handled
        // below.
        if (!Put(kReplacement)) return false;
    }
    if (unit == 0) {
        complete_ = true;
        return false;
    }
    if (IsHighSurrogate(unit)) {
        pendingHigh_ = unit;
        return true;
    }
    return Put(IsLowSurrogate(unit) ? kReplacement : unit);
}

void Utf8NameBuilder::Finish() noexcept {
    if (pendingHigh_ != 0) {
        pendingHigh_ = 0;
        Put(kReplacement);
    }
    complete_ = true;
    // Put never lets length_ pass capacity_ - 1, so the NUL has room.
    out_[length_] = '\0';
}

bool Utf8NameBuilder::Put(std::uint32_t codePoint) noexcept {
    std::uint8_t bytes[4];
    int count = 0;
    if (codePoint < 0x80) {
        bytes[count++] = static_cast<std::uint8_t>(codePoint);
    } else if (codePoint < 0x800) {
        bytes[count++] = static_cast<std::uint8_t>(0xC0 | (codePoint >> 6));
        bytes[count++] = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes[count++] = static_cast<std::uint8_t>(0xE0 | (codePoint >> 12));
        bytes[count++] = static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[count++] = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
    } else {
        bytes[count++] = static_cast<std::uint8_t>(0xF0 | (codePoint >> 18));
        bytes[count++] = static_cast<std::uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes[count++] = static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[count++] = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
    }
    // One byte stays reserved for the NUL: with capacity 8 and length 6, a two-byte character is
    // refused. Setting complete_ keeps a later, shorter character from slipping in after the cut.
    if (length_ + count > capacity_ - 1) {
        complete_ = true;
        return false;
    }
    for (int i = 0; i < count; ++i) out_[length_++] = static_cast<char>(bytes[i]);
    return true;
}

}  // namespace imbrel
