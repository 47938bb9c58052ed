// A PNG encoder without a compression library: the pixel data goes into stored deflate blocks.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "hostapp/tool/png_writer.h"

namespace hostapp {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A stored block gives its length in 16 bits.
constexpr std::size_t kLargestStoredBlock = 65535;

// Entry n is what eight shifts of the bitwise CRC make of byte n, so Crc32 can take a whole byte
// per step. The constant is the CRC-32 polynomial with its bits reversed, to match shifting right.
std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = MakeCrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const Bytes& data) {
    // The largest prime below 2^16, so both sums fit in 16 bits and pack into one word. Reducing
    // after each byte keeps them from overflowing; the single byte 97 gives a = 98 and b = 98,
    // thus 0x00620062.
    constexpr std::uint32_t kModulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % kModulus;
        b = (b + a) % kModulus;
    }
    return b << 16 | a;
}

void PutBig32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    if (data.size() > 0x7FFFFFFFu) throw std::invalid_argument("image too large for one PNG chunk");
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the chunk's CRC covers the type and the data but
    // not the length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// Each row behind filter type 0 (none), as the image data stream wants it.
Bytes FilteredRows(const PngImage& image) {
    const std::size_t rowBytes = image.RowBytes();
    Bytes filtered;
    filtered.reserve(image.rows.size() + image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        filtered.push_back(0);
        const auto row = image.rows.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
        filtered.insert(filtered.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    return filtered;
}

// A zlib stream of stored (uncompressed) deflate blocks.
Bytes StoredZlib(const Bytes& data) {
    Bytes out = {0x78, 0x01};
    std::size_t done = 0;
    // The body runs once even for empty data, since the stream needs a final block.
    do {
        const std::size_t length = std::min(kLargestStoredBlock, data.size() - done);
        const bool last = done + length == data.size();
        // The low bit marks the final block; the zero bits above it mean stored.
        out.push_back(last ? 1 : 0);
        // Length and then its complement, low byte first. For 70000 bytes the second block holds
        // 4465 = 0x1171, written 71 11 8E EE.
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(done),
                   data.begin() + static_cast<std::ptrdiff_t>(done + length));
        done += length;
    } while (done < data.size());
    // The checksum covers the uncompressed data and, unlike the block lengths, goes high byte
    // first.
    PutBig32(out, Adler32(data));
    return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeStoredPng(const PngImage& image) {
    // Must come first: FilteredRows copies height rows of RowBytes() bytes without looking at the
    // size of rows.
    CheckPngImage(image);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBig32(header, image.width);
    PutBig32(header, image.height);
    header.push_back(image.bitDepth);
    header.push_back(static_cast<std::uint8_t>(image.colour));
    header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filtering, no interlace
    PutChunk(png, "IHDR", header);
    if (image.colour == PngColour::Palette) PutChunk(png, "PLTE", image.palette);
    PutChunk(png, "IDAT", StoredZlib(FilteredRows(image)));
    PutChunk(png, "IEND", {});
    return png;
}

#if !defined(IMBREL_HAVE_LIBPNG)
std::vector<std::uint8_t> EncodePng(const PngImage& image) { return EncodeStoredPng(image); }
#endif

}  // namespace hostapp
