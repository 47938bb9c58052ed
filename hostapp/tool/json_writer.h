// Writes one JSON document, indented, value by value.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace imbrel_tool {

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}
    ~JsonWriter();  // ends the document's last line

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);  // inside an object, before each value
    void String(std::string_view text);  // bytes that are not UTF-8 are read as Latin-1
    void Integer(std::int64_t value);
    void Number(double value);
    void Bool(bool value);
    void Null();

private:
    void BeforeValue();
    void Quoted(std::string_view text);
    void Close(char bracket);
    void NewLine();

    struct Level {
        bool empty = true;
    };
    std::ostream& out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

}  // namespace imbrel_tool
