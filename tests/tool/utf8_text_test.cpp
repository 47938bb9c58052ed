// The tool's text helpers: 8-bit names read as Windows-1252 and the columns text takes on a terminal.
#include "hostapp/tool/utf8_text.h"

#include <gtest/gtest.h>

namespace {

using imbrel_tool::EightBitNameAsUtf8;
using imbrel_tool::TerminalColumns;

TEST(Utf8Text, EightBitNamesThatAreNotUtf8AreWindows1252) {
    const struct {
        const char* name;
        const char* utf8;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // UTF-8 already
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"\x80 \x9F \xA0 \xFF", "\xE2\x82\xAC \xC5\xB8 \xC2\xA0 \xC3\xBF"},
        {"\x81\x8D", "\xC2\x81\xC2\x8D"},  // unassigned: the control characters of the same value
        {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},  // one byte that is not UTF-8 decides for the whole name
    };
    for (const auto& c : cases) EXPECT_EQ(EightBitNameAsUtf8(c.name), c.utf8) << c.name;
}

TEST(Utf8Text, TerminalColumns) {
    const struct {
        const char* text;
        std::size_t columns;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},
        {"e\xCC\x81", 1},                   // a combining accent
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4},    // two wide characters
        {"\xF0\x9F\x98\x80!", 3},           // an emoji
        {"\xEF\xB8\x8F\xE2\x80\x8D", 0},    // a variation selector and a joiner
        {"\xFF\xFE", 2},                    // bytes that are not UTF-8 take one column each
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalColumns(c.text), c.columns) << c.text;
}

}  // namespace
