// Command-line splitting: options may come anywhere; "--" ends them.
#include "hostapp/tool/command_line.h"

#include <algorithm>
#include <charconv>

#include "hostapp/tool/tool_error.h"

namespace imbrel_tool {

// Sorts arguments in one pass from left to right: each becomes an operand, kept in order, or an
// entry in given_, the map that Has and Value read. Options are checked against the list the
// command supplies, so a bad one throws before the command runs. Operand counts and numeric values
// are not judged here; a command calls ExpectOperands and the index parsers for those once the
// line is split.
CommandLine::CommandLine(const std::vector<std::string>& arguments, const std::vector<OptionSpec>& known) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty string are too short to be options and count as operands; after
        // "--" so does "-o".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands_.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> value;
        // Only names with two dashes are split, at the first '=': "--as=rgb" gives "--as" and
        // "rgb", while "-o=x" is looked up whole.
        if (const std::size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        const auto spec = std::find_if(known.begin(), known.end(), [&](const OptionSpec& s) { return s.name == name; });
        if (name != "--help" && spec == known.end()) throw UsageError("unknown option " + name);
        if (given_.count(name) != 0) throw UsageError(name + " given twice");
        const bool takesValue = spec != known.end() && spec->takesValue;
        if (takesValue && !value) {
            // The next argument is taken whatever it looks like, and ++i keeps the loop from
            // reading it again.
            if (i + 1 == arguments.size()) throw UsageError(name + " needs a value");
            value = arguments[++i];
        } else if (!takesValue && value) {
            throw UsageError(name + " takes no value");
        }
        // A flag is stored with an empty string, so Value returns an empty text for it and nullopt
        // only for an option not given.
        given_[name] = value.value_or("");
    }
}

std::optional<std::string> CommandLine::Value(const std::string& option) const {
    const auto found = given_.find(option);
    if (found == given_.end()) return std::nullopt;
    return found->second;
}

int ParseIndex(const std::string& option, const std::string& text) {
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // Comparing stop with end refuses trailing text such as "12x"; a number too large for int
    // arrives as an error.
    if (text.empty() || error != std::errc() || stop != end || number < 0) {
        throw UsageError(option + " needs a number of 0 or more, not \"" + text + "\"");
    }
    return number;
}

std::vector<int> ParseIndexList(const std::string& option, const std::string& text) {
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // At the last number comma is npos, and substr cuts the huge length to what is left.
        // "1,,2" and "1," yield an empty piece, which ParseIndex refuses.
        numbers.push_back(ParseIndex(option, text.substr(start, comma - start)));
        if (comma == std::string::npos) return numbers;
        start = comma + 1;
    }
}

void ExpectOperands(const CommandLine& line, std::size_t least, std::size_t most) {
    const std::size_t given = line.Operands().size();
    if (given < least) throw UsageError(least == 1 ? "a FILE is needed" : "more operands are needed");
    if (given > most) throw UsageError("unexpected operand \"" + line.Operands()[most] + "\"");
}

}  // namespace imbrel_tool
