// The floor every case is held against: one memcpy of the bytes it delivers, timed in the same run.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// A source of `bytes` bytes whose pages are mapped, and the time one copy of it takes: into a
// buffer whose pages are mapped already, or, with `freshPages`, into pages mapped for the copy and
// given back after it, as a host's fresh image block is.
class MemcpyReference {
public:
    explicit MemcpyReference(std::int64_t bytes, bool freshPages = false);
    double CopySeconds();

private:
    bool freshPages_;
    std::vector<unsigned char> from_;
    std::vector<unsigned char> to_;
};

// Seconds one memcpy of `bytes` bytes takes (the median of several copies); measured once per size
// and process.
double MemcpySeconds(std::int64_t bytes);

}  // namespace bench
