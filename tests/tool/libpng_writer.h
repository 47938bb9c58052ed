// The PNG file libpng writes for an image with its default settings: filters, level 6, 8 KB chunks.
#pragma once

#include <cstdint>
#include <vector>

#include "hostapp/tool/png_writer.h"

// Throws std::invalid_argument as CheckPngImage does and std::runtime_error when libpng fails.
std::vector<std::uint8_t> EncodePngWithLibpng(const hostapp::PngImage& image);
