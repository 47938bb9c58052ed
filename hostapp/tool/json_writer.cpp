// JSON output: commas, indentation and string escapes.
#include "hostapp/tool/json_writer.h"

#include <cmath>
#include <cstdio>

#include "hostapp/tool/utf8_text.h"

namespace imbrel_tool {

// Streams JSON straight to the output, deciding commas and line breaks from two pieces of state: a
// stack with one level per open bracket, and a flag saying that a key has just been written. Keys
// and values pass through BeforeValue first, which reads and updates that state. The caller must
// balance its Begin and End calls, as nothing here checks the nesting.
JsonWriter::~JsonWriter() { out_ << '\n'; }

void JsonWriter::NewLine() {
    out_ << '\n';
    for (std::size_t i = 0; i < levels_.size(); ++i) out_ << "  ";
}

void JsonWriter::BeforeValue() {
    // A value after a key stays on the key's line, because the comma and the new line were already
    // written for the key.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    if (!levels_.back().empty) out_ << ',';
    levels_.back().empty = false;
    NewLine();
}

void JsonWriter::Close(char bracket) {
    const bool empty = levels_.back().empty;
    // The level is popped before the line break, so the bracket lines up with its parent's
    // indentation. An empty container skips the break and prints as "[]" or "{}".
    levels_.pop_back();
    if (!empty) NewLine();
    out_ << bracket;
}

void JsonWriter::BeginObject() {
    BeforeValue();
    out_ << '{';
    levels_.push_back({});
}

void JsonWriter::EndObject() { Close('}'); }

void JsonWriter::BeginArray() {
    BeforeValue();
    out_ << '[';
    levels_.push_back({});
}

void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Key(std::string_view key) {
    BeforeValue();
    Quoted(key);
    out_ << ": ";
    afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
    BeforeValue();
    Quoted(text);
}

void JsonWriter::Quoted(std::string_view text) {
    out_ << '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out_ << '\\' << static_cast<char>(c);
        } else if (c == '\n') {
            out_ << "\\n";
        } else if (c == '\t') {
            out_ << "\\t";
        } else if (c >= 0x20 && c < 0x7F) {
            out_ << static_cast<char>(c);
        } else if (const std::size_t length = c >= 0x80 ? Utf8SequenceAt(text, i) : 0; length != 0) {
            out_ << text.substr(i, length);
            // The loop adds the last step itself, so a 3-byte sequence advances by 2 here.
            i += length - 1;
        } else {  // a control byte, or one that is not part of UTF-8: as the Latin-1 character
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out_ << escaped;
        }
    }
    out_ << '"';
}

void JsonWriter::Integer(std::int64_t value) {
    BeforeValue();
    out_ << value;
}

void JsonWriter::Number(double value) {
    BeforeValue();
    // JSON has no notation for infinities or NaN.
    if (!std::isfinite(value)) {
        out_ << "null";
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    out_ << text;
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ << (value ? "true" : "false");
}

void JsonWriter::Null() {
    BeforeValue();
    out_ << "null";
}

}  // namespace imbrel_tool
