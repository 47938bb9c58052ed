// Timing memcpy once per size, with buffers whose pages are already mapped.
#include "bench/memcpy_reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace bench {
namespace {

constexpr int kWarmUps = 2;
constexpr int kTimedCopies = 15;

double MeasureMemcpy(std::int64_t bytes) {
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1));
    std::vector<unsigned char> from(size, 0x5A);
    std::vector<unsigned char> to(size, 0);
    std::vector<double> seconds;
    for (int i = 0; i < kWarmUps + kTimedCopies; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        if (i >= kWarmUps) seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + kTimedCopies / 2, seconds.end());
    return seconds[kTimedCopies / 2];
}

}  // namespace

double MemcpySeconds(std::int64_t bytes) {
    static std::map<std::int64_t, double> measured;
    auto found = measured.find(bytes);
    if (found == measured.end()) found = measured.emplace(bytes, MeasureMemcpy(bytes)).first;
    return found->second;
}

}  // namespace bench
