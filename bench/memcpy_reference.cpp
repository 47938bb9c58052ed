// Timing memcpy with buffers whose pages are already mapped.
#include "bench/memcpy_reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <new>

#include "hostapp/fresh_pages.h"

namespace bench {
namespace {

// Times copies of one size and remembers a single figure for each size asked for. MemcpySeconds
// looks the size up in a static map and, when it is missing, has MeasureMemcpy run one
// MemcpyReference repeatedly, drop the first runs and take the median of the rest.
constexpr int kWarmUps = 2;
constexpr int kTimedCopies = 15;

double MeasureMemcpy(std::int64_t bytes) {
    MemcpyReference reference(bytes);
    std::vector<double> seconds;
    for (int i = 0; i < kWarmUps + kTimedCopies; ++i) {
        const double copy = reference.CopySeconds();
        if (i >= kWarmUps) seconds.push_back(copy);
    }
    // Fifteen times put the median at index 7; nth_element orders only as much as that place
    // needs.
    std::nth_element(seconds.begin(), seconds.begin() + kTimedCopies / 2, seconds.end());
    return seconds[kTimedCopies / 2];
}

}  // namespace

// A count of 0 or less still gives a one-byte source.
MemcpyReference::MemcpyReference(std::int64_t bytes, bool freshPages)
    : freshPages_(freshPages),
      from_(static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1)), 0x5A),
      to_(freshPages ? 0 : from_.size(), 0) {}

double MemcpyReference::CopySeconds() {
    const auto start = std::chrono::steady_clock::now();
    hostapp::FreshPages fresh;
    unsigned char* to = to_.data();
    if (freshPages_) {
        fresh = hostapp::FreshPages(from_.size());
        to = fresh.Bytes();
        if (to == nullptr) throw std::bad_alloc();
    }
    std::memcpy(to, from_.data(), from_.size());
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
    // Giving the pages back before the clock is read counts their release in the time.
    fresh = hostapp::FreshPages();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MemcpySeconds(std::int64_t bytes) {
    static std::map<std::int64_t, double> measured;
    auto found = measured.find(bytes);
    if (found == measured.end()) found = measured.emplace(bytes, MeasureMemcpy(bytes)).first;
    return found->second;
}

}  // namespace bench
