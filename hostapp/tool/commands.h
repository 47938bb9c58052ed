// The tool's commands: their names, usage texts, options and what they run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "hostapp/tool/command_line.h"

namespace imbrel_tool {

struct Command {
    std::string name;
    std::string usage;    // the synopsis line(s), without "usage: "
    std::string summary;  // one line for the overview
    std::string details;  // what --help adds below the synopsis
    std::vector<OptionSpec> options;
    // Runs with the parsed command line; the result is the exit status.
    int (*run)(const CommandLine& line, std::ostream& out);
};

Command InfoCommand();
Command CheckCommand();
Command ConvertCommand();
Command SheetCommand();
Command RegisterCommand();
Command DemoCommand();

}  // namespace imbrel_tool
