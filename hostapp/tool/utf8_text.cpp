// UTF-8 checks, the Windows-1252 reading of 8-bit names and terminal widths.
#include "hostapp/tool/utf8_text.h"

#include <cstdint>
#include <iterator>

namespace imbrel_tool {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the rest of its upper half is Latin-1.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Both ends belong to the range.
struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xE0100, 0xE01EF},
};

constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// The tables are short, so they are walked from end to end; their order does not matter.
bool InRanges(char32_t c, const Range* begin, const Range* end) {
    for (const Range* range = begin; range != end; ++range) {
        if (c >= range->first && c <= range->last) return true;
    }
    return false;
}

// The code point of a well-formed sequence of `length` bytes at i.
char32_t CodePointAt(std::string_view text, std::size_t i, std::size_t length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (length == 1) return byte(0);
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    char32_t c = byte(0) & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byte(k) & 0x3F);
    return c;
}

// Writes three bytes at most, so c must not pass 0xFFFF; the Windows-1252 table and single bytes
// stay well below. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// The caller keeps i below text.size(), as the lead byte is read without a test.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Most leads allow any continuation byte second. Four narrow it: after E0 and F0 a lower byte
    // would be an overlong form, after ED a higher one a surrogate, and after F4 a higher one
    // would pass U+10FFFF.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    }
    // Length is still 0 for a stray continuation byte and for leads that are never valid. A
    // sequence cut off by the end of the text is refused before its missing bytes are read.
    if (length == 0 || i + length > text.size()) return 0;
    if (byte(i + 1) < secondLow || byte(i + 1) > secondHigh) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string EightBitNameAsUtf8(std::string_view name) {
    // Bytes that fit both readings are taken as UTF-8: C3 A9 stays one letter and does not become
    // two. Plain ASCII and an empty name also return here.
    if (IsUtf8(name)) return std::string(name);
    std::string text;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // From 0xA0 up, and below 0x80, the byte is its own code point: E9 becomes U+00E9, written
        // C3 A9. Byte 0x80 goes through the table to U+20AC.
        AppendUtf8(text, byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char32_t{byte});
    }
    return text;
}

std::size_t TerminalColumns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        // Stepping over one byte only lets the next well-formed sequence be found, and keeps the
        // loop moving.
        if (length == 0) {
            ++columns;
            ++i;
            continue;
        }
        const char32_t c = CodePointAt(text, i, length);
        i += length;
        if (InRanges(c, std::begin(kZeroWidth), std::end(kZeroWidth))) continue;
        // An "e" followed by U+0301 takes 1 + 0 columns, while U+4E2D takes 2.
        columns += InRanges(c, std::begin(kWide), std::end(kWide)) ? 2 : 1;
    }
    return columns;
}

}  // namespace imbrel_tool
