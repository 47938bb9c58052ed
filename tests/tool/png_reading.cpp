// PNG files read back from disk, by whichever reader the build has.
#include "tests/tool/png_reading.h"

#include "tests/support/bytes.h"

ReadPngImage ReadPng(const std::string& path) { return ReadPngBytes(docwriter::ReadFile(path)); }
