// Output files: refusal to overwrite, and names derived from the input's.
#include "hostapp/tool/output_file.h"

#include <filesystem>
#include <fstream>

#include "hostapp/tool/tool_error.h"

namespace imbrel_tool {

void RefuseToOverwrite(const std::string& path, bool force) {
    std::error_code error;
    if (!force && std::filesystem::exists(path, error)) {
        throw ToolError(path + ": exists already (give --force to overwrite it)");
    }
}

void WriteOutputFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool force) {
    RefuseToOverwrite(path, force);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw ToolError(path + ": cannot be written");
}

std::string ReplaceExtension(const std::string& path, const std::string& suffix) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // A dot that starts the name, as in ".imb", begins no extension.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return (hasExtension ? path.substr(0, dot) : path) + suffix;
}

}  // namespace imbrel_tool
