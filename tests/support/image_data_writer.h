// Encodes planes into stored rows: samples packed to the depth, rows raw or packed, byte counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/plane.h"

namespace docwriter {

struct EncodedRows {
    std::vector<std::uint32_t> counts;  // one per row when the compression word brings a table
    Bytes rows;
    std::vector<std::size_t> rowStarts;  // within `rows`
};

// Appends the `width` samples from `first` on as a raw row stores them: `depth` bits each, most
// significant bit first; depth 16 gives big-endian pairs, depth 32 the big-endian bits of light
// levels. Throws std::invalid_argument for a depth that cannot hold the plane's samples (1 to 16
// hold integer samples, 32 light levels).
void AppendRawRow(const Plane& plane, std::size_t first, std::size_t width, std::uint16_t depth, Bytes& out);

// A plane without samples gives no rows and no counts. Throws std::invalid_argument when the
// plane has another size than width x height or the depth cannot hold its samples,
// std::length_error when a row does not fit its count of `countBytes` bytes (2 or 4),
// std::out_of_range for an edit of a row that does not exist.
EncodedRows EncodeRows(const Plane& plane, std::size_t width, std::size_t height, std::uint16_t depth,
                       std::uint16_t compression, std::size_t countBytes,
                       const std::map<std::size_t, Bytes>& storedRows, const std::map<std::size_t, std::uint32_t>& counts);

}  // namespace docwriter
