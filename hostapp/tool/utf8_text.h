// Text for terminals and JSON: checking UTF-8, reading 8-bit names as Windows-1252, and the columns
// a string takes on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace imbrel_tool {

// Length of the well-formed UTF-8 sequence starting at i, or 0 when the bytes there are not one
// (overlong forms, surrogates and code points past U+10FFFF are not).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i);
bool IsUtf8(std::string_view text);

// An 8-bit layer name as UTF-8: as it is when it is UTF-8 already, otherwise read as Windows-1252
// (its five unassigned bytes as the control characters of the same value).
std::string EightBitNameAsUtf8(std::string_view name);

// Terminal columns of UTF-8 text: two for wide East Asian characters and emoji, none for combining
// marks, joiners and variation selectors, one for anything else (a byte that is not UTF-8 included).
std::size_t TerminalColumns(std::string_view text);

}  // namespace imbrel_tool
