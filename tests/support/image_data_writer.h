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
    std::vector<std::uint16_t> counts;  // one per row when the compression word brings a table
    Bytes rows;
    std::vector<std::size_t> rowStarts;  // within `rows`
};

// A plane without samples gives no rows and no counts. Throws std::invalid_argument when the
// plane has another size than width x height or the depth cannot hold samples (1 to 16 can),
// std::length_error when a row does not fit its 16-bit count, std::out_of_range for an edit of a
// row that does not exist.
EncodedRows EncodeRows(const Plane& plane, std::size_t width, std::size_t height, std::uint16_t depth,
                       std::uint16_t compression, const std::map<std::size_t, Bytes>& storedRows,
                       const std::map<std::size_t, std::uint16_t>& counts);

}  // namespace docwriter
