// What every PNG the tool writes must satisfy, whichever encoder the build uses.
#include <stdexcept>
#include <string>

#include "hostapp/tool/png_writer.h"

namespace hostapp {

int PngImage::Samples() const {
    switch (colour) {
        case PngColour::Grey:
        case PngColour::Palette: return 1;
        case PngColour::GreyAlpha: return 2;
        case PngColour::Rgb: return 3;
        case PngColour::Rgba: return 4;
    }
    // Reached only by a value outside the enumerators, as a cast can make; CheckPngImage refuses
    // an image with 0 samples.
    return 0;
}

std::size_t PngImage::RowBytes() const {
    // Widened to 64 bits before multiplying, since width times samples times depth can pass 32
    // bits. The bits round up to whole bytes: 10 pixels of 1-bit grey are 10 bits, (10 + 7) / 8 =
    // 2 bytes.
    const std::uint64_t bits = std::uint64_t{width} * static_cast<std::uint64_t>(Samples()) * bitDepth;
    return static_cast<std::size_t>((bits + 7) / 8);
}

void CheckPngImage(const PngImage& image) {
    if (image.width == 0 || image.height == 0) throw std::invalid_argument("a PNG needs at least one pixel");
    // PNG limits both sides to 2^31 - 1.
    if (image.width > 0x7FFFFFFFu || image.height > 0x7FFFFFFFu) throw std::invalid_argument("image too large");
    const bool bitDepthAllowed = image.bitDepth == 8 ||
                                 (image.bitDepth == 1 && (image.colour == PngColour::Grey ||
                                                          image.colour == PngColour::Palette)) ||
                                 (image.bitDepth == 16 && image.colour != PngColour::Palette);
    if (image.Samples() == 0 || !bitDepthAllowed) {
        throw std::invalid_argument("bit depth " + std::to_string(image.bitDepth) +
                                    " is not allowed for this colour type");
    }
    if (image.colour == PngColour::Palette) {
        if (image.palette.empty() || image.palette.size() > 3 * 256 || image.palette.size() % 3 != 0) {
            throw std::invalid_argument("a palette holds 1 to 256 entries of three bytes");
        }
    } else if (!image.palette.empty()) {
        throw std::invalid_argument("only palette images carry a palette");
    }
    // Dividing by the height, known by now not to be 0, avoids a product that could overflow. The
    // remainder catches stray bytes: 13 bytes for 3 rows of 4 give 13 / 3 = 4, but 1 is left over.
    if (image.rows.size() / image.height != image.RowBytes() || image.rows.size() % image.height != 0) {
        throw std::invalid_argument("the rows do not match the image's size");
    }
}

}  // namespace hostapp
