// The PNG file around the banded zlib stream: signature, header, palette, image data, end.
#include <zlib.h>

#include <initializer_list>
#include <span>
#include <stdexcept>

#include "hostapp/tool/png_writer.h"
#include "hostapp/tool/png_zlib_bands.h"

namespace hostapp {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Piece = std::span<const std::uint8_t>;

constexpr std::uint32_t kLargestChunk = 0x7FFFFFFFu;

void PutBig32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// zlib takes a null pointer for the start value, which an empty span may hold.
std::uint32_t Crc(uLong crc, Piece piece) {
    return piece.empty() ? static_cast<std::uint32_t>(crc)
                         : static_cast<std::uint32_t>(crc32_z(crc, piece.data(), piece.size()));
}

// Part of a chunk's data, with its CRC-32 when that is known already (then combined, not computed).
struct ChunkPiece {
    Piece bytes;
    const std::uint32_t* crc = nullptr;
};

// A chunk whose data is the pieces one after the other.
void PutChunk(Bytes& out, const char* type, std::initializer_list<ChunkPiece> pieces) {
    std::size_t length = 0;
    for (const ChunkPiece& piece : pieces) length += piece.bytes.size();
    if (length > kLargestChunk) throw std::invalid_argument("image too large for one PNG chunk");
    PutBig32(out, static_cast<std::uint32_t>(length));
    const Piece typeBytes(reinterpret_cast<const std::uint8_t*>(type), 4);
    std::uint32_t crc = Crc(crc32_z(0, nullptr, 0), typeBytes);
    out.insert(out.end(), typeBytes.begin(), typeBytes.end());
    for (const ChunkPiece& piece : pieces) {
        crc = piece.crc != nullptr
                  ? static_cast<std::uint32_t>(crc32_combine(crc, *piece.crc, static_cast<z_off_t>(piece.bytes.size())))
                  : Crc(crc, piece.bytes);
        out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    }
    PutBig32(out, crc);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const PngImage& image, const PngCompression& compression) {
    CheckPngImage(image);
    const BandedZlibStream stream = DeflateInBands(image, compression);
    std::size_t total = 8 + 25 + 12 + image.palette.size() + 12 + 6;
    for (const DeflatedBand& band : stream.bands) total += band.bytes.size() + 12;
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(total);
    Bytes header;
    PutBig32(header, image.width);
    PutBig32(header, image.height);
    // Then deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {image.bitDepth, static_cast<std::uint8_t>(image.colour), 0, 0, 0});
    PutChunk(png, "IHDR", {{header}});
    if (image.colour == PngColour::Palette) PutChunk(png, "PLTE", {{image.palette}});
    // One chunk per band: the zlib header goes in front of the first, the checksum after the last.
    for (std::size_t b = 0; b < stream.bands.size(); ++b) {
        const DeflatedBand& band = stream.bands[b];
        const Piece before = b == 0 ? Piece(stream.header) : Piece();
        const Piece after = b + 1 == stream.bands.size() ? Piece(stream.adler) : Piece();
        PutChunk(png, "IDAT", {{before}, {band.bytes, &band.crc}, {after}});
    }
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace hostapp
