// Reading PNG with zlib and the row filters undone here, for the build that has no libpng. The
// Linux build reads the same writer's files through libpng.
#include <algorithm>
#include <cstdlib>

#include "tests/tool/png_image_data.h"
#include "tests/tool/png_reading.h"

namespace {

// Turns the filtered rows from ReadPngImageData back into plain sample bytes. ReadPngBytes copies
// each row without its filter byte into the result, and Unfilter adds the predictions back in
// place. Rows must go from top to bottom and bytes from left to right, because each prediction
// uses bytes already restored.
int SamplesOf(int colourType) {
    switch (colourType) {
        case 0:
        case 3: return 1;
        case 4: return 2;
        case 2: return 3;
        case 6: return 4;
        default: return 0;
    }
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For 10, 20 and 12 the
// estimate is 18 and the distances are 8, 2 and 6, so the result is 20.
int Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One row in place, given the one above (zeros for the first) and the bytes per pixel.
bool Unfilter(int type, std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t left) {
    for (std::size_t i = 0; i < size; ++i) {
        const int a = i >= left ? row[i - left] : 0;
        const int b = above[i];
        const int c = i >= left ? above[i - left] : 0;
        int predicted = 0;
        switch (type) {
            case 0: break;
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = Paeth(a, b, c); break;
            default: return false;
        }
        // The cast wraps modulo 256, as the filters require: 250 + 10 gives 4.
        row[i] = static_cast<std::uint8_t>(row[i] + predicted);
    }
    return true;
}

}  // namespace

ReadPngImage ReadPngBytes(const std::vector<std::uint8_t>& bytes) {
    ReadPngImage image;
    PngImageData data = ReadPngImageData(bytes);
    image.width = data.width;
    image.height = data.height;
    image.colourType = data.colourType;
    image.bitDepth = data.bitDepth;
    image.palette = data.palette;
    if (!data.error.empty()) {
        image.error = data.error;
        return image;
    }
    const std::size_t bits = static_cast<std::size_t>(SamplesOf(image.colourType) * image.bitDepth);
    const std::size_t rowBytes = (std::size_t{image.width} * bits + 7) / 8;
    // Distance to the same byte of the pixel before: 6 for 16-bit RGB, and 1 where a pixel is
    // smaller than a byte.
    const std::size_t left = bits / 8 > 0 ? bits / 8 : 1;
    if (rowBytes == 0 || data.filtered.size() != (rowBytes + 1) * image.height) {
        image.error = "the image data does not hold the rows the header announces";
        return image;
    }
    image.rows.resize(rowBytes * image.height);
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* filtered = &data.filtered[y * (rowBytes + 1)];
        std::uint8_t* row = &image.rows[y * rowBytes];
        std::copy(filtered + 1, filtered + 1 + rowBytes, row);
        // From the second row on, the row above is the one just restored in image.rows, not its
        // filtered form.
        if (!Unfilter(filtered[0], row, y == 0 ? zeros.data() : row - rowBytes, rowBytes, left)) {
            image.error = "a row has filter type " + std::to_string(filtered[0]);
            return image;
        }
    }
    return image;
}
