// Writing the tool's output files without overwriting what is there by accident.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imbrel_tool {

// Throws ToolError naming the file when it exists and force is false.
void RefuseToOverwrite(const std::string& path, bool force);

// Throws ToolError naming the file when it exists and force is false, or when it cannot be written.
void WriteOutputFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool force);

// "folder/name.imb" -> "folder/name" + suffix.
std::string ReplaceExtension(const std::string& path, const std::string& suffix);

}  // namespace imbrel_tool
