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

// zlib's levels: 6 is what the tool has always written, 1 the fastest, 9 the smallest.
constexpr int kPngLevelDefault = 6;
constexpr int kPngLevelFast = 1;
constexpr int kPngLevelSmall = 9;

struct PngCompression {
    int level = kPngLevelDefault;
    // Threads that compress; 0 for one per core. The file is the same whatever the number.
    unsigned workers = 0;
};

// The complete file, without interlacing: rows filtered as libpng does by default, deflated in
// bands on worker threads into one zlib stream. Throws std::invalid_argument as CheckPngImage
// does, or for a level outside 1 to 9, and std::runtime_error when zlib fails.
std::vector<std::uint8_t> EncodePng(const PngImage& image, const PngCompression& compression = {});

}  // namespace hostapp
