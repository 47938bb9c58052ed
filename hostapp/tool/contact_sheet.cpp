// Thumbnails: placement on the document canvas, area-averaged scaling, and the checkerboard.
#include "hostapp/tool/contact_sheet.h"

#include <algorithm>

namespace imbrel_tool {

namespace {

using hostapp::PngColour;

// Shrinks pictures of one document to equal tiles and lays them out in a grid. Pictures first go
// through ToRgba, which brings the PNG colour types to four bytes per pixel. ContactSheet then
// derives the tile and sheet sizes, maps each thumbnail pixel to a box of document pixels, lets
// AveragePixel gather that box through PictureAt, and blends the result over the checkerboard.
// Boxes are in document coordinates, so a layer's offset matters only inside PictureAt.
constexpr std::uint32_t kTilesPerRow = 4;
constexpr std::uint32_t kGap = 8;
constexpr std::uint32_t kCheckSquare = 8;
constexpr std::uint8_t kBackground = 0x60;

std::uint8_t CheckerAt(std::uint32_t x, std::uint32_t y) {
    // The parity of the square numbers picks the shade: (0, 0) is white, (8, 0) grey, (8, 8) white
    // again. Coordinates count from the tile's corner, so tiles share the same pattern.
    return ((x / kCheckSquare + y / kCheckSquare) % 2 == 0) ? 0xFF : 0xCC;
}

// The picture's pixel covering document pixel (x, y), or none (transparent).
const std::uint8_t* PictureAt(const SheetPicture& picture, std::int64_t x, std::int64_t y) {
    // Signed 64-bit arithmetic lets a layer start outside the canvas: with left = -10, document
    // column 0 is picture column 10.
    const std::int64_t px = x - picture.left;
    const std::int64_t py = y - picture.top;
    if (px < 0 || py < 0 || px >= picture.image.width || py >= picture.image.height) return nullptr;
    return picture.image.pixels.data() + (static_cast<std::size_t>(py) * picture.image.width + px) * 4;
}

// The average over the document pixels one thumbnail pixel covers, colour weighted by alpha.
void AveragePixel(const SheetPicture& picture, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                  std::uint32_t y1, double out[4]) {
    double sum[4] = {0, 0, 0, 0};
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            const std::uint8_t* p = PictureAt(picture, x, y);
            // A pixel outside the picture adds nothing but still counts in the area below, so a
            // layer's edge fades out.
            if (p == nullptr) continue;
            const double a = p[3] / 255.0;
            for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
            sum[3] += a;
        }
    }
    const double count = static_cast<double>(x1 - x0) * (y1 - y0);
    // Dividing by the summed alpha keeps transparent pixels from darkening the colour: one opaque
    // red pixel (255) and one clear one give red 255 at alpha 0.5. With no alpha at all the colour
    // is 0, which avoids dividing by zero.
    for (int c = 0; c < 3; ++c) out[c] = sum[3] > 0 ? sum[c] / sum[3] : 0;
    out[3] = count > 0 ? sum[3] / count : 0;
}

}  // namespace

RgbaImage ToRgba(const hostapp::PngImage& png) {
    RgbaImage out{png.width, png.height, {}};
    out.pixels.reserve(std::size_t{png.width} * png.height * 4);
    const std::size_t rowBytes = png.RowBytes();
    const std::size_t sampleBytes = png.bitDepth == 16 ? 2 : 1;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        const std::uint8_t* row = png.rows.data() + y * rowBytes;
        for (std::uint32_t x = 0; x < png.width; ++x) {
            const auto sample = [&](int s) {
                // 16-bit samples lie in PNG order, most significant byte first, so the first byte
                // of the sample is the high one.
                return row[(std::size_t{x} * static_cast<std::size_t>(png.Samples()) + s) * sampleBytes];
            };
            // Alpha starts opaque, for the colour types that carry none.
            std::uint8_t rgba[4] = {0, 0, 0, 255};
            switch (png.colour) {
                case PngColour::Grey:
                    rgba[0] = rgba[1] = rgba[2] =
                        png.bitDepth == 1 ? static_cast<std::uint8_t>(((row[x / 8] >> (7 - x % 8)) & 1) * 255) : sample(0);
                    // One-bit pixels are packed from the highest bit down: x = 10 is bit 5 of byte
                    // 1. A set bit becomes 255.
                    break;
                case PngColour::GreyAlpha:
                    rgba[0] = rgba[1] = rgba[2] = sample(0);
                    rgba[3] = sample(1);
                    break;
                case PngColour::Palette: {
                    const std::size_t index = row[x];
                    for (int c = 0; c < 3; ++c) rgba[c] = png.palette[3 * index + c];
                    break;
                }
                case PngColour::Rgb:
                case PngColour::Rgba:
                    // Samples() is 3 or 4 here, so the alpha byte is overwritten only for Rgba.
                    for (int c = 0; c < png.Samples(); ++c) rgba[c] = sample(c);
                    break;
            }
            out.pixels.insert(out.pixels.end(), rgba, rgba + 4);
        }
    }
    return out;
}

hostapp::PngImage ContactSheet(std::uint32_t documentWidth, std::uint32_t documentHeight,
                               const std::vector<SheetPicture>& pictures) {
    // The 1 keeps the divisions below defined for a document of size 0 x 0.
    const std::uint32_t longSide = std::max({documentWidth, documentHeight, 1u});
    // Small documents are not enlarged.
    const std::uint32_t longThumb = std::min(longSide, kThumbnailSide);
    // The product is taken in 64 bits so it can't overflow. A 4000 x 1000 document gives tiles of
    // 256 x 64; a very narrow one still gets a side of 1.
    const std::uint32_t tileWidth = std::max(1u, static_cast<std::uint32_t>(std::uint64_t{documentWidth} * longThumb / longSide));
    const std::uint32_t tileHeight = std::max(1u, static_cast<std::uint32_t>(std::uint64_t{documentHeight} * longThumb / longSide));
    const std::uint32_t count = static_cast<std::uint32_t>(std::max<std::size_t>(pictures.size(), 1));
    const std::uint32_t columns = std::min(count, kTilesPerRow);
    // Rounded up: 5 pictures take 2 rows.
    const std::uint32_t tileRows = (count + kTilesPerRow - 1) / kTilesPerRow;

    hostapp::PngImage sheet;
    sheet.colour = PngColour::Rgb;
    // A gap precedes the first column and follows each one: four columns of 256 make 8 + 4 * 264 =
    // 1064 pixels.
    sheet.width = kGap + columns * (tileWidth + kGap);
    sheet.height = kGap + tileRows * (tileHeight + kGap);
    sheet.rows.assign(std::size_t{sheet.width} * sheet.height * 3, kBackground);

    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::uint32_t originX = kGap + static_cast<std::uint32_t>(i % kTilesPerRow) * (tileWidth + kGap);
        const std::uint32_t originY = kGap + static_cast<std::uint32_t>(i / kTilesPerRow) * (tileHeight + kGap);
        for (std::uint32_t ty = 0; ty < tileHeight; ++ty) {
            // Each box ends where the next begins, so no row is skipped or averaged twice: 1000
            // rows on 64 give 0 to 15, then 15 to 31, ends excluded. The y0 + 1 matters for a
            // document height of 0, where the box would be empty.
            const auto y0 = static_cast<std::uint32_t>(std::uint64_t{ty} * documentHeight / tileHeight);
            const auto y1 = std::max(y0 + 1, static_cast<std::uint32_t>(std::uint64_t{ty + 1} * documentHeight / tileHeight));
            for (std::uint32_t tx = 0; tx < tileWidth; ++tx) {
                const auto x0 = static_cast<std::uint32_t>(std::uint64_t{tx} * documentWidth / tileWidth);
                const auto x1 = std::max(x0 + 1, static_cast<std::uint32_t>(std::uint64_t{tx + 1} * documentWidth / tileWidth));
                double average[4];
                AveragePixel(pictures[i], x0, x1, y0, y1, average);
                const double checker = CheckerAt(tx, ty);
                std::uint8_t* out = sheet.rows.data() + (std::size_t{originY + ty} * sheet.width + originX + tx) * 3;
                for (int c = 0; c < 3; ++c) {
                    // Ordinary "over" blending, with 0.5 added to round: half-transparent black on
                    // a white square gives 128. The highest sum, 255.5, is still cut to 255.
                    out[c] = static_cast<std::uint8_t>(average[c] * average[3] + checker * (1 - average[3]) + 0.5);
                }
            }
        }
    }
    return sheet;
}

}  // namespace imbrel_tool
