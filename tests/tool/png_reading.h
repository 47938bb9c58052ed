// PNG files read back exactly as stored: no expansion, no gamma. Through libpng where the build
// has it; the Windows build, which has zlib only, inflates and unfilters the rows itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReadPngImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = -1;  // PNG colour type
    int bitDepth = 0;
    std::vector<std::uint8_t> palette;  // red, green, blue per entry
    std::vector<std::uint8_t> rows;     // as stored, rows one after the other
    std::string error;                  // set when the reader refused the file
};

ReadPngImage ReadPng(const std::string& path);
ReadPngImage ReadPngBytes(const std::vector<std::uint8_t>& bytes);
