// A PNG file taken apart with zlib alone: its header, palette and inflated image data, every
// chunk's CRC and the stream's checksum verified.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImageData {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = -1;
    int bitDepth = 0;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> filtered;  // each row behind its filter type byte
    std::string error;                   // set when the file is not a well-formed PNG
};

PngImageData ReadPngImageData(const std::vector<std::uint8_t>& bytes);
