// Layer channel rows as compression words 2 and 3 store them.
#include "tests/support/zip_rows.h"

#include <zlib.h>

#include <stdexcept>

#include "tests/support/image_data_writer.h"

namespace docwriter {
namespace {

// Each byte after the first becomes its difference to the one before, from the end backwards.
void DeltaBytes(std::uint8_t* bytes, std::size_t count) {
    // Going backwards keeps bytes[i - 1] original until it has been used: 5, 7, 4 becomes 5, 2,
    // 253, the last wrapping modulo 256. With a count of 0 or 1 the loop body does not run.
    for (std::size_t i = count; i-- > 1;) bytes[i] = static_cast<std::uint8_t>(bytes[i] - bytes[i - 1]);
}

// Subtracts whole big-endian samples, so a borrow crosses from the low byte to the high one: 00 FF
// 01 00 becomes 00 FF 00 01. The buffer must hold two bytes for each sample.
void DeltaSamples16(std::uint8_t* bytes, std::size_t samples) {
    for (std::size_t i = samples; i-- > 1;) {
        const auto value = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        const auto before = static_cast<std::uint16_t>(bytes[2 * i - 2] << 8 | bytes[2 * i - 1]);
        const auto delta = static_cast<std::uint16_t>(value - before);
        bytes[2 * i] = static_cast<std::uint8_t>(delta >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(delta);
    }
}

// Two samples A0 A1 A2 A3 and B0 B1 B2 B3 become A0 B0 A1 B1 A2 B2 A3 B3.
Bytes Regrouped32(const std::uint8_t* row, std::size_t samples) {
    Bytes planes(4 * samples);
    for (std::size_t i = 0; i < samples; ++i) {
        for (std::size_t j = 0; j < 4; ++j) planes[j * samples + i] = row[4 * i + j];
    }
    return planes;
}

}  // namespace

Bytes Deflate(const Bytes& bytes) {
    // An upper bound for the stream, so compress2 has room enough; it then replaces size with the
    // length it really wrote.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes stream(size);
    if (compress2(stream.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        throw std::runtime_error("docwriter: zlib could not compress the rows");
    }
    stream.resize(size);
    return stream;
}

Bytes RowsForZip(const Plane& plane, std::size_t width, std::size_t height, std::uint16_t depth, bool predicted) {
    // Without prediction the depth is not checked here.
    if (predicted && depth != 8 && depth != 16 && depth != 32) {
        throw std::invalid_argument("docwriter: rows are predicted at depths 8, 16 and 32 only");
    }
    Bytes rows;
    Bytes row;
    for (std::size_t r = 0; r < height; ++r) {
        // Each row is built and predicted on its own, so its first sample never depends on the row
        // above.
        row.clear();
        AppendRawRow(plane, r * width, width, depth, row);
        if (predicted && depth == 8) DeltaBytes(row.data(), row.size());
        if (predicted && depth == 16) DeltaSamples16(row.data(), width);
        if (predicted && depth == 32) {
            // Regrouping comes first, so that the differences are mostly between bytes of equal
            // rank in neighbouring samples.
            row = Regrouped32(row.data(), width);
            DeltaBytes(row.data(), row.size());
        }
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

}  // namespace docwriter
