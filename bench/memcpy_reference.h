// The floor every case is held against: one memcpy of the bytes it delivers, timed in the same run.
#pragma once

#include <cstdint>

namespace bench {

// Seconds one memcpy of `bytes` bytes between two buffers already in memory takes (the median of
// several copies); measured once per size and process.
double MemcpySeconds(std::int64_t bytes);

}  // namespace bench
