// The two ways a command fails: a fault of the input (one line naming the file) or a misused command line.
#pragma once

#include <stdexcept>
#include <string>

namespace imbrel_tool {

// Exit statuses of the tool.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A failure worth one line on the terminal, e.g. "sample.imb: truncated or unreadable".
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line the command cannot run; the tool prints the command's usage after the message.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace imbrel_tool
