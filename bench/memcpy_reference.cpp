// Timing memcpy with buffers whose pages are already mapped.
#include "bench/memcpy_reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

namespace bench {
namespace {

constexpr int kWarmUps = 2;
constexpr int kTimedCopies = 15;

double MeasureMemcpy(std::int64_t bytes) {
    MemcpyReference reference(bytes);
    std::vector<double> seconds;
    for (int i = 0; i < kWarmUps + kTimedCopies; ++i) {
        const double copy = reference.CopySeconds();
        if (i >= kWarmUps) seconds.push_back(copy);
    }
    std::nth_element(seconds.begin(), seconds.begin() + kTimedCopies / 2, seconds.end());
    return seconds[kTimedCopies / 2];
}

}  // namespace

MemcpyReference::MemcpyReference(std::int64_t bytes)
    : from_(static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1)), 0x5A), to_(from_.size(), 0) {}

double MemcpyReference::CopySeconds() {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to_.data(), from_.data(), from_.size());
    benchmark::DoNotOptimize(to_.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MemcpySeconds(std::int64_t bytes) {
    static std::map<std::int64_t, double> measured;
    auto found = measured.find(bytes);
    if (found == measured.end()) found = measured.emplace(bytes, MeasureMemcpy(bytes)).first;
    return found->second;
}

}  // namespace bench
