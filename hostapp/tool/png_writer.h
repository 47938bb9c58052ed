// A PNG image as the tool writes it, and the encoder that turns it into the bytes of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hostapp {

// PNG colour types.
enum class PngColour : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct PngImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PngColour colour = PngColour::Rgb;
    std::uint8_t bitDepth = 8;          // 1 (grey, palette), 8, or 16 (not palette)
    std::vector<std::uint8_t> palette;  // red, green, blue per entry; palette images only
    // height rows of RowBytes() bytes, as PNG stores them: 1-bit pixels packed most significant bit
    // first, 16-bit samples most significant byte first.
    std::vector<std::uint8_t> rows;

    int Samples() const;  // samples per pixel
    std::size_t RowBytes() const;

    bool operator==(const PngImage&) const = default;
};

// Throws std::invalid_argument when the image cannot be a PNG: no pixels, a depth its colour
// type does not allow, a palette of 0 or more than 256 entries (or one on a non-palette image),
// or rows of the wrong size.
void CheckPngImage(const PngImage& image);

// The complete file, without interlacing; throws std::invalid_argument as CheckPngImage does and
// std::runtime_error when the encoder fails. The build chooses the encoder: libpng where it is
// found, otherwise EncodeStoredPng.
std::vector<std::uint8_t> EncodePng(const PngImage& image);

// The complete file with the pixel data stored uncompressed; needs no library.
std::vector<std::uint8_t> EncodeStoredPng(const PngImage& image);

}  // namespace hostapp
