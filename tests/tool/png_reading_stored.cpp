// Reading PNG without libpng, for the build whose tool writes stored PNG: chunks, stored deflate
// blocks and unfiltered rows only. The Linux build checks that libpng reads the same files.
#include <cstring>
#include <string>

#include "tests/tool/png_reading.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes a PNG apart by hand: ReadPngBytes walks the chunks up to IEND, fills in header and palette
// as they come and joins the data of the IDAT chunks, since one zlib stream may be split between
// them at any byte. Inflate then strips the block headers from that stream, and the last loop
// drops the filter byte before each row. A failure sets the error and returns at once, with the
// fields read so far left as they are.
std::uint32_t Big32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// A palette pixel is one index, hence one sample. The 0 for an unknown type makes the row size 0,
// which ReadPngBytes refuses.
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

// The data of a zlib stream made of stored blocks, or an error.
std::string Inflate(const Bytes& stream, Bytes& out) {
    if (stream.size() < 2 || (stream[0] & 0x0F) != 8) return "not a zlib stream";
    std::size_t at = 2;
    for (bool last = false; !last;) {
        if (at + 5 > stream.size()) return "the image data ends inside a block header";
        // Bit 0 marks the last block and the next two bits give its type, 0 being stored. Stored
        // blocks end on a byte boundary, so the next header starts at a whole byte.
        last = (stream[at] & 1) != 0;
        if ((stream[at] >> 1 & 3) != 0) return "compressed deflate blocks are not read here";
        // Low byte first, unlike the chunk lengths. A block of 5 bytes has 05 00 FA FF here, and 5
        // ^ 0xFFFA is 0xFFFF.
        const std::size_t length = stream[at + 1] | std::size_t{stream[at + 2]} << 8;
        const std::size_t complement = stream[at + 3] | std::size_t{stream[at + 4]} << 8;
        if ((length ^ complement) != 0xFFFF) return "a stored block's length and its complement differ";
        at += 5;
        if (at + length > stream.size()) return "the image data ends inside a block";
        out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                   stream.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    // Exactly the four checksum bytes must be left after the last block.
    return at + 4 == stream.size() ? "" : "the image data does not end with its checksum";
}

}  // namespace

ReadPngImage ReadPngBytes(const std::vector<std::uint8_t>& bytes) {
    ReadPngImage image;
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) {
        image.error = "not a PNG signature";
        return image;
    }
    Bytes stream;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        // A chunk takes 12 bytes besides its data: 4 of length, 4 of type and 4 of CRC.
        if (at + 12 > bytes.size()) {
            image.error = "the file ends before IEND";
            return image;
        }
        const std::size_t length = Big32(&bytes[at]);
        const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (at + 12 + length > bytes.size()) {
            image.error = "a chunk runs past the end of the file";
            return image;
        }
        const std::uint8_t* data = &bytes[at + 8];
        if (type == "IHDR" && length == 13) {
            image.width = Big32(data);
            image.height = Big32(data + 4);
            image.bitDepth = data[8];
            image.colourType = data[9];
        } else if (type == "PLTE") {
            image.palette.assign(data, data + length);
        } else if (type == "IDAT") {
            stream.insert(stream.end(), data, data + length);
        }
        ended = type == "IEND";
        at += 12 + length;
    }
    Bytes filtered;
    if (const std::string error = Inflate(stream, filtered); !error.empty()) {
        image.error = error;
        return image;
    }
    // Rounded up to whole bytes: 9 pixels of 1 bit take (9 + 7) / 8 = 2.
    const std::size_t rowBytes =
        (std::size_t{image.width} * static_cast<std::size_t>(SamplesOf(image.colourType) * image.bitDepth) + 7) / 8;
    // One filter byte more per row: 5 x 6 pixels of 8-bit RGB need (15 + 1) * 6 = 96 bytes.
    if (rowBytes == 0 || filtered.size() != (rowBytes + 1) * image.height) {
        image.error = "the image data does not hold the rows the header announces";
        return image;
    }
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const auto row = filtered.begin() + static_cast<std::ptrdiff_t>(y * (rowBytes + 1));
        if (*row != 0) {
            image.error = "filtered rows are not read here";
            return image;
        }
        image.rows.insert(image.rows.end(), row + 1, row + 1 + static_cast<std::ptrdiff_t>(rowBytes));
    }
    return image;
}
