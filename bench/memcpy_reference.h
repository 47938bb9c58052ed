// The floor every case is held against: one memcpy of the bytes it delivers, timed in the same run.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// Two buffers of `bytes` bytes whose pages are already mapped, and the time one copy between them
// takes.
class MemcpyReference {
public:
    explicit MemcpyReference(std::int64_t bytes);
    double CopySeconds();

private:
    std::vector<unsigned char> from_;
    std::vector<unsigned char> to_;
};

// Seconds one memcpy of `bytes` bytes takes (the median of several copies); measured once per size
// and process.
double MemcpySeconds(std::int64_t bytes);

}  // namespace bench
