// Runs the built imbrel tool as a person would, and keeps what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/tool/png_reading.h"

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The tool beside the test program, run with these arguments (each passed as one word).
ToolRun RunTool(const std::vector<std::string>& arguments);

// `imbrel convert` with these arguments and `-o out`, expected to succeed, and the PNG it wrote.
ReadPngImage ConvertAndRead(const std::vector<std::string>& arguments, const std::string& out);

// A fresh, empty folder for one test, removed when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of a file in the folder (not created).
    std::string File(const std::string& name) const;
    // Writes the bytes to a file in the folder and gives its path.
    std::string Write(const std::string& name, const docwriter::Bytes& bytes) const;

private:
    std::filesystem::path path_;
};

// The bundled samples as the build placed them beside the tool.
std::string SamplePath(const std::string& name);
