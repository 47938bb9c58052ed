// The packed row format: runs of literal bytes and runs of one repeated byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/support/bytes.h"

namespace docwriter {

// Packs one row on its own. Runs of three or more equal bytes become repeat runs (header 1 - n,
// n up to 128), everything else literal runs (header n - 1, n up to 128); header -128 is never
// written.
Bytes PackRow(const std::uint8_t* row, std::size_t length);
Bytes PackRow(const Bytes& row);

}  // namespace docwriter
