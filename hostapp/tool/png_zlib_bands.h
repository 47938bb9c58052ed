// The zlib stream of a PNG's image data, made of bands of rows deflated on worker threads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hostapp/tool/png_writer.h"

namespace hostapp {

// The filtered rows of a band deflated on their own; every band but the last ends on a byte
// boundary after a sync flush, so that the bands join into one deflate stream.
struct DeflatedBand {
    std::vector<std::uint8_t> bytes;
    std::uint32_t crc = 0;  // CRC-32 of bytes, for the chunk that holds them
};

// Header, bands and Adler-32, one after the other, are the zlib stream of the filtered rows.
struct BandedZlibStream {
    std::array<std::uint8_t, 2> header{};
    std::vector<DeflatedBand> bands;
    std::array<std::uint8_t, 4> adler{};  // most significant byte first
};

// Rows in each band but the last: about a quarter of a megabyte of filtered rows, at least one row.
// It does not depend on the worker count, so neither do the bytes.
std::uint32_t RowsPerBand(const PngImage& image);

// Filters and deflates each band on a worker thread. Each band is primed with the last 32 KB of
// the rows before it, which the decoder has already seen, so a band costs next to no size. Throws
// std::invalid_argument for a level outside 1 to 9 and std::runtime_error when zlib fails.
BandedZlibStream DeflateInBands(const PngImage& image, const PngCompression& compression);

}  // namespace hostapp
