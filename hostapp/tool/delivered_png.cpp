// Turning delivered pixel kinds into PNG colour types, sample by sample.
#include "hostapp/tool/delivered_png.h"

#include <algorithm>

#include "hostapp/tool/tool_error.h"

namespace imbrel_tool {

namespace {

using hostapp::PngColour;
using hostapp::PngImage;

// Repacks delivered pixels as PNG rows without changing the image's size. DeliveredPng checks the
// description against the bytes, wraps both in a Delivery and picks a converter by pixel kind:
// Direct for RGB, Indexed for colour tables, Bits for bitmaps. The converters index the bytes
// without checks of their own, so they must run only after that validation. Delivery holds the
// image by reference and must not outlive it; its row length is the delivered one, which may
// exceed what a PNG row needs.
struct Delivery {
    const hostapp::CollectedImage& image;
    std::size_t samples;
    std::size_t rowBytes;
    // Steps over whole pixels by the delivered sample count, so samples that the PNG drops are
    // still skipped correctly.
    const std::uint8_t* Pixel(std::size_t x, std::size_t y, std::size_t sampleBytes) const {
        return image.bytes.data() + y * rowBytes + x * samples * sampleBytes;
    }
};

bool GreyTable(const PixelDescription& pixels) {
    // Only the entries in use are compared, 256 at most; a table with no entries counts as grey.
    for (std::int32_t j = 0; j < pixels.colorCount && j < 256; ++j) {
        const ColorEntry& e = pixels.colorEntries[j];
        if (e.red != e.green || e.red != e.blue) return false;
    }
    return true;
}

// Table components have 16 bits; 0xABCD becomes 0xAB.
std::uint8_t High(std::uint16_t component) { return static_cast<std::uint8_t>(component >> 8); }

PngImage Shaped(const hostapp::CollectedImage& image, PngColour colour, std::uint8_t bitDepth) {
    PngImage png;
    png.width = static_cast<std::uint32_t>(image.pixels.columns);
    png.height = static_cast<std::uint32_t>(image.pixels.rows);
    png.colour = colour;
    png.bitDepth = bitDepth;
    // Samples() depends on the colour, so that is set first. This only reserves: rows stays empty
    // for callers that append, and Direct resizes it. At a depth of 1 the factor bitDepth / 8 is 0
    // and the rows simply grow.
    png.rows.reserve(std::size_t{png.width} * png.height * static_cast<std::size_t>(png.Samples()) * (bitDepth / 8));
    return png;
}

// Red, green and blue, with the alpha sample after them when the pixel has one. 16-bit samples
// arrive in the host's order (least significant byte first); PNG wants the other. Rows of 8-bit
// pixels with no further samples are already what PNG stores.
PngImage Direct(const Delivery& d, std::uint8_t bitDepth) {
    const bool alpha = d.samples > 3;
    // A fourth sample is taken as alpha, and any after it are left out.
    const std::size_t kept = alpha ? 4 : 3;
    const std::size_t sampleBytes = bitDepth / 8;
    PngImage png = Shaped(d.image, alpha ? PngColour::Rgba : PngColour::Rgb, bitDepth);
    const std::size_t rowBytes = png.RowBytes();
    png.rows.resize(rowBytes * png.height);
    for (std::size_t y = 0; y < png.height; ++y) {
        std::uint8_t* out = png.rows.data() + y * rowBytes;
        if (sampleBytes == 1 && d.samples == kept) {
            // Copies the PNG's row length, not the delivered one, so padding at the end of a
            // delivered row stays behind.
            std::copy_n(d.Pixel(0, y, 1), rowBytes, out);
            continue;
        }
        for (std::size_t x = 0; x < png.width; ++x) {
            const std::uint8_t* pixel = d.Pixel(x, y, sampleBytes);
            for (std::size_t s = 0; s < kept; ++s) {
                // Counts the bytes of a sample down, which reverses them: 0x1234 arrives as 34 12
                // and leaves as 12 34. For 8-bit samples it runs once.
                for (std::size_t b = sampleBytes; b-- > 0;) *out++ = pixel[s * sampleBytes + b];
            }
        }
    }
    return png;
}

// Indices looked up in the table: grey (with alpha) for a grey ramp, a palette otherwise; a colour
// table with alpha needs RGBA, since a palette PNG has no alpha per pixel.
PngImage Indexed(const Delivery& d) {
    const PixelDescription& pixels = d.image.pixels;
    const bool alpha = d.samples > 1;
    const bool grey = GreyTable(pixels);
    // The one case a palette can hold; a grey table, or one with alpha, is expanded to samples
    // further down.
    if (!grey && !alpha) {
        PngImage png = Shaped(d.image, PngColour::Palette, 8);
        // The palette holds the table's meaningful entries, and more if an index points past them.
        std::size_t entries = pixels.colorCount < 1 ? 1 : static_cast<std::size_t>(std::min(pixels.colorCount, 256));
        for (std::size_t y = 0; y < png.height; ++y) {
            for (std::size_t x = 0; x < png.width; ++x) {
                const std::uint8_t index = *d.Pixel(x, y, 1);
                // With 16 table entries and an index of 20 the palette grows to 21 entries, so
                // that no stored index lies outside it. An index is one byte, so 256 is the limit.
                entries = std::max(entries, std::size_t{index} + 1);
                png.rows.push_back(index);
            }
        }
        for (std::size_t j = 0; j < entries; ++j) {
            const ColorEntry& e = pixels.colorEntries[j];
            png.palette.insert(png.palette.end(), {High(e.red), High(e.green), High(e.blue)});
        }
        return png;
    }
    // Expanding gives one sample per pixel for grey, two for grey with alpha and four for colour,
    // which is reached here only with alpha.
    const PngColour colour = grey ? (alpha ? PngColour::GreyAlpha : PngColour::Grey) : PngColour::Rgba;
    PngImage png = Shaped(d.image, colour, 8);
    for (std::size_t y = 0; y < png.height; ++y) {
        for (std::size_t x = 0; x < png.width; ++x) {
            const std::uint8_t* pixel = d.Pixel(x, y, 1);
            const ColorEntry& e = pixels.colorEntries[pixel[0]];
            if (grey) {
                // Red stands for all three components, which GreyTable found equal.
                png.rows.push_back(High(e.red));
            } else {
                png.rows.insert(png.rows.end(), {High(e.red), High(e.green), High(e.blue)});
            }
            // The second delivered sample is the alpha; pushed last, it follows the grey or the
            // blue sample as PNG orders them.
            if (alpha) png.rows.push_back(pixel[1]);
        }
    }
    return png;
}

// A bitmap delivered as its stored bits, where a set bit is black; in a grey PNG a set bit is white.
PngImage Bits(const Delivery& d) {
    PngImage png = Shaped(d.image, PngColour::Grey, 1);
    const std::size_t rowBytes = png.RowBytes();
    for (std::size_t y = 0; y < png.height; ++y) {
        const std::uint8_t* row = d.image.bytes.data() + y * d.rowBytes;
        // Inverts whole bytes, so 0xF0 becomes 0x0F, and unused bits at the end of a row flip too.
        // A width of 10 takes 2 bytes per row; further delivered padding is not copied.
        for (std::size_t i = 0; i < rowBytes; ++i) png.rows.push_back(static_cast<std::uint8_t>(~row[i]));
    }
    return png;
}

}  // namespace

PngImage DeliveredPng(const hostapp::CollectedImage& image) {
    const PixelDescription& pixels = image.pixels;
    // Refusing sizes below 1 first also makes the later casts to unsigned types keep their value.
    if (pixels.rows <= 0 || pixels.columns <= 0) {
        throw ToolError("the image is empty (" + std::to_string(pixels.columns) + " x " + std::to_string(pixels.rows) +
                        " pixels): no PNG to write");
    }
    // A sample count below 1 is treated as 1, so that the pixel step never becomes 0.
    const Delivery d{image, static_cast<std::size_t>(pixels.samplesPerPixel < 1 ? 1 : pixels.samplesPerPixel),
                     static_cast<std::size_t>(pixels.rowBytes)};
    const bool eightBit = pixels.bitsPerSample == 8;
    const std::size_t columns = static_cast<std::size_t>(pixels.columns);
    // The least bytes a row can have: 10 columns take 2 bytes as bits, 30 as 8-bit RGB and 60 as
    // 16-bit RGB. Depths other than 1 and 8 are reckoned at two bytes a sample.
    const std::size_t needed = pixels.bitsPerSample == 1 ? (columns + 7) / 8 : d.samples * columns * (eightBit ? 1 : 2);
    // A negative row length turns into a huge unsigned number in d.rowBytes, so the signed value
    // is tested as well. Rows may be longer than needed, but the total must match exactly, the
    // last row's padding included.
    if (pixels.rowBytes < 0 || needed > d.rowBytes ||
        image.bytes.size() != d.rowBytes * static_cast<std::size_t>(pixels.rows)) {
        throw ToolError("the delivered rows do not match their description");
    }
    switch (pixels.pixelKind) {
        case kPixelKindRGB:
        case kPixelKindRGBA:
            // A kind whose depth or sample count doesn't fit leaves the switch and ends in the
            // error at the bottom, which names both kind and depth.
            if (eightBit && d.samples >= 3) return Direct(d, 8);
            break;
        case kPixelKindRGB16:
            if (pixels.bitsPerSample == 16 && d.samples >= 3) return Direct(d, 16);
            break;
        case kPixelKindIndexed:
        case kPixelKindIndexedAlpha:
            if (eightBit) return Indexed(d);
            break;
        case kPixelKindBitmap:
            if (pixels.bitsPerSample == 1) return Bits(d);
            break;
        case kPixelKindCMYK:
            throw ToolError("the pixels are CMYK, which PNG cannot hold: ask for --as rgb or --as rgba");
        default:
            break;
    }
    throw ToolError("cannot write pixels of kind " + std::to_string(pixels.pixelKind) + " with " +
                    std::to_string(pixels.bitsPerSample) + "-bit samples as PNG");
}

std::string PngDescription(const PngImage& png) {
    std::string kind;
    switch (png.colour) {
        case PngColour::Grey: kind = "grey"; break;
        case PngColour::GreyAlpha: kind = "grey with alpha"; break;
        case PngColour::Rgb: kind = "RGB"; break;
        case PngColour::Rgba: kind = "RGB with alpha"; break;
        // Three bytes make a palette entry, so 48 bytes are reported as 16 colours. This counts
        // the entries stored, which can be more than the document's table declares.
        case PngColour::Palette: kind = "palette of " + std::to_string(png.palette.size() / 3) + " colours"; break;
    }
    // The depth is that of one sample, so an 8-bit RGB image is reported with 8 bits, not 24.
    return std::to_string(png.width) + " x " + std::to_string(png.height) + ", " + kind + ", " +
           std::to_string(png.bitDepth) + (png.bitDepth == 1 ? " bit" : " bits");
}

}  // namespace imbrel_tool

