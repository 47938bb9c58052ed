// The image a reader delivered, as the PNG that shows it.
#pragma once

#include <string>

#include "hostapp/pixel_sinks.h"
#include "hostapp/tool/png_writer.h"

namespace imbrel_tool {

// Indexed pixels become a palette PNG with the delivered table, or grey when the table is a grey
// ramp; an alpha sample (the first after the colour) comes along; 16-bit RGB stays 16-bit; a
// bitmap delivered as bits becomes a 1-bit grey PNG.
// Throws ToolError for a delivery that PNG cannot hold (CMYK) or that holds no pixel.
hostapp::PngImage DeliveredPng(const hostapp::CollectedImage& image);

// "RGB with alpha, 8 bits", "palette of 256 colours", ...
std::string PngDescription(const hostapp::PngImage& png);

}  // namespace imbrel_tool
