// The packed row format: runs of literal bytes and runs of one repeated byte.
#include "tests/support/pack_bits.h"

#include <algorithm>

namespace docwriter {

namespace {

// Scans a row from left to right, measuring the run of equal bytes at each position. A run of
// three or more is written at once as a repeat; shorter ones only move the scan on and stay
// pending from literalStart, until a repeat or the end of the row flushes them as literals.
constexpr std::size_t kLongestRun = 128;
constexpr std::size_t kShortestRepeat = 3;

std::size_t RepeatLength(const std::uint8_t* row, std::size_t at, std::size_t length) {
    std::size_t end = at + 1;
    while (end < length && end - at < kLongestRun && row[end] == row[at]) {
        ++end;
    }
    return end - at;
}

}  // namespace

Bytes PackRow(const std::uint8_t* row, std::size_t length) {
    Bytes packed;
    // Worst case is a row with no repeats: one header for each started 128 bytes.
    packed.reserve(length + length / kLongestRun + 1);
    std::size_t literalStart = 0;
    std::size_t at = 0;
    auto flushLiterals = [&](std::size_t end) {
        while (literalStart < end) {
            std::size_t n = std::min(end - literalStart, kLongestRun);
            packed.push_back(static_cast<std::uint8_t>(n - 1));
            packed.insert(packed.end(), row + literalStart, row + literalStart + n);
            literalStart += n;
        }
    };
    while (at < length) {
        std::size_t repeat = RepeatLength(row, at, length);
        if (repeat >= kShortestRepeat) {
            // Pending literals lie before this run, so they must be written first.
            flushLiterals(at);
            // A run of 3 gives -2, stored as 0xFE; 128 gives -127, stored as 0x81.
            packed.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(repeat)));
            packed.push_back(row[at]);
            at += repeat;
            literalStart = at;
        } else {
            at += repeat;
        }
    }
    flushLiterals(length);
    return packed;
}

Bytes PackRow(const Bytes& row) { return PackRow(row.data(), row.size()); }

}  // namespace docwriter
