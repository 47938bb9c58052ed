// Splits a command's arguments into operands and the options it knows.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace imbrel_tool {

struct OptionSpec {
    std::string name;  // with its dashes, e.g. "--layer" or "-o"
    bool takesValue = false;
};

class CommandLine {
public:
    // Throws UsageError for an unknown option, a missing value, or an option given twice.
    // "--help" is always known.
    CommandLine(const std::vector<std::string>& arguments, const std::vector<OptionSpec>& known);

    const std::vector<std::string>& Operands() const { return operands_; }
    bool Has(const std::string& option) const { return given_.count(option) != 0; }
    std::optional<std::string> Value(const std::string& option) const;
    bool WantsHelp() const { return Has("--help"); }

private:
    std::vector<std::string> operands_;
    std::map<std::string, std::string> given_;
};

// Throws UsageError unless the command got between `least` and `most` operands.
void ExpectOperands(const CommandLine& line, std::size_t least, std::size_t most);

// A decimal number of 0 or more, or UsageError naming the option.
int ParseIndex(const std::string& option, const std::string& text);
// "N,M,...": numbers of 0 or more separated by commas; UsageError otherwise.
std::vector<int> ParseIndexList(const std::string& option, const std::string& text);

}  // namespace imbrel_tool
