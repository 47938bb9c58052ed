// Layer channel rows as compression words 2 and 3 store them: one zlib stream of the raw rows, each
// row delta-coded first for word 3.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/support/bytes.h"
#include "tests/support/plane.h"

namespace docwriter {

inline constexpr std::uint16_t Zip = 2;
inline constexpr std::uint16_t ZipPredicted = 3;

// The zlib stream (RFC 1950) of `bytes`, at zlib's default level.
Bytes Deflate(const Bytes& bytes);

// The raw rows of a plane, each delta-coded when `predicted`: at depth 8 every byte after the first
// of a row becomes its difference to the byte before; at 16 the same on big-endian samples; at 32
// the row's bytes are regrouped (every sample's first byte, then every second byte, and so on)
// and then delta-coded as bytes. Throws std::invalid_argument for prediction at another depth.
Bytes RowsForZip(const Plane& plane, std::size_t width, std::size_t height, std::uint16_t depth, bool predicted);

}  // namespace docwriter
