// PNG files read back from disk, by whichever reader the build has.
#include "tests/tool/png_reading.h"

#include "tests/tool/tool_runner.h"

ReadPngImage ReadPng(const std::string& path) { return ReadPngBytes(ReadBytes(path)); }
