// Chunks read in order, the image data chunks joined and inflated by zlib.
#include "tests/tool/png_image_data.h"

#include <zlib.h>

#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte is widened before its shift, so a high first byte does not overflow an int. The bytes
// 00 00 01 2C give 300.
std::uint32_t Big32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// The whole of a zlib stream, or an error; inflate checks the Adler-32 at its end.
std::string Inflate(const Bytes& stream, Bytes& out) {
    // Zeroed fields make zlib use its own allocator and start with no input.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "zlib cannot start inflating";
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    std::uint8_t buffer[1 << 16];
    int result = Z_OK;
    // A stream that is cut short ends the loop too: once inflate can make no progress it returns
    // Z_BUF_ERROR instead of Z_OK.
    while (result == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        // Only the part of the buffer that inflate filled is kept.
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    const bool ended = result == Z_STREAM_END;
    const bool everything = z.avail_in == 0;
    const std::string message = z.msg != nullptr ? z.msg : "";
    inflateEnd(&z);
    if (!ended) return "the image data does not inflate: " + (message.empty() ? std::to_string(result) : message);
    return everything ? "" : "bytes follow the end of the image data";
}

}  // namespace

// Failures are reported in the error field, not thrown, and fields read before one keep their
// values. The inflated rows are returned as they are, with the PNG filters not undone.
PngImageData ReadPngImageData(const std::vector<std::uint8_t>& bytes) {
    PngImageData image;
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) {
        image.error = "not a PNG signature";
        return image;
    }
    Bytes stream;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        // The smallest chunk takes 12 bytes: length, type and CRC of four each, with no data.
        if (at + 12 > bytes.size()) {
            image.error = "the file ends before IEND";
            return image;
        }
        const std::size_t length = Big32(&bytes[at]);
        // The check above keeps this subtraction from wrapping below zero, and no sum with the
        // file's own length is needed.
        if (length > bytes.size() - at - 12) {
            image.error = "a chunk runs past the end of the file";
            return image;
        }
        const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const std::uint8_t* data = &bytes[at + 8];
        // The CRC covers the type and the data but not the length field, hence length + 4 bytes
        // from at + 4.
        if (crc32(0, &bytes[at + 4], static_cast<uInt>(length + 4)) != Big32(data + length)) {
            image.error = "the CRC of a " + type + " chunk is wrong";
            return image;
        }
        if (at == 8 && (type != "IHDR" || length != 13)) {
            image.error = "the file does not start with its header";
            return image;
        }
        if (type == "IHDR") {
            image.width = Big32(data);
            image.height = Big32(data + 4);
            image.bitDepth = data[8];
            image.colourType = data[9];
        } else if (type == "PLTE") {
            image.palette.assign(data, data + length);
        } else if (type == "IDAT") {
            // One zlib stream may be split between chunks at any byte, so the pieces are joined
            // before inflating.
            stream.insert(stream.end(), data, data + length);
        }
        ended = type == "IEND";
        at += 12 + length;
        // Only noted, without returning: the image data is still inflated, and an error there
        // replaces this one.
        if (ended && at != bytes.size()) image.error = "bytes follow IEND";
    }
    if (const std::string error = Inflate(stream, image.filtered); !error.empty()) image.error = error;
    return image;
}
