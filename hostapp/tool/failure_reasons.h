// Result codes turned into the words a person at a terminal needs.
#pragma once

#include <string>

#include "host/zel_abi.h"

namespace imbrel_tool {

// What a code means on its own, e.g. "truncated or unreadable".
std::string DescribeResult(ZelResult result);

// Why the plug-in refused this file, e.g. "colour mode 7 is not supported": the code, made more
// precise with the file's header where the code alone covers several causes.
std::string ExplainRefusal(const std::string& path, ZelResult result);

// "no such file" or "not a file" (a folder, say); empty for a regular file.
std::string FileProblem(const std::string& path);

}  // namespace imbrel_tool
