// One picture with thumbnails of the composite and of every layer, on a checkerboard.
#pragma once

#include <cstdint>
#include <vector>

#include "hostapp/tool/png_writer.h"

namespace imbrel_tool {

// 8-bit red, green, blue, alpha per pixel.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// A PNG as DeliveredPng makes them, as 8-bit RGBA; 16-bit samples keep their high byte.
RgbaImage ToRgba(const hostapp::PngImage& png);

// A picture placed where it lies in the document.
struct SheetPicture {
    RgbaImage image;
    std::int32_t left = 0;
    std::int32_t top = 0;
};

constexpr std::uint32_t kThumbnailSide = 256;

// Every picture on a document-sized canvas, scaled so the long side is at most kThumbnailSide,
// over a checkerboard; the tiles go left to right, four to a row.
hostapp::PngImage ContactSheet(std::uint32_t documentWidth, std::uint32_t documentHeight,
                               const std::vector<SheetPicture>& pictures);

}  // namespace imbrel_tool
