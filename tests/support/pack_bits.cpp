// The packed row format: runs of literal bytes and runs of one repeated byte.
#include "tests/support/pack_bits.h"

#include <algorithm>

namespace docwriter {

namespace {

constexpr std::size_t kLongestRun = 128;
constexpr std::size_t kShortestRepeat = 3;

void AppendLiterals(const std::uint8_t* from, const std::uint8_t* to, Bytes& out) {
    while (from < to) {
        const std::size_t n = std::min(static_cast<std::size_t>(to - from), kLongestRun);
        out.push_back(static_cast<std::uint8_t>(n - 1));
        out.insert(out.end(), from, from + n);
        from += n;
    }
}

}  // namespace

void AppendPackedRow(const std::uint8_t* row, std::size_t length, Bytes& out) {
    const std::uint8_t* const end = row + length;
    const std::uint8_t* literals = row;
    const std::uint8_t* at = row;
    while (at < end) {
        const std::uint8_t* repeatEnd = at + 1;
        const std::uint8_t* const longest = at + std::min(static_cast<std::size_t>(end - at), kLongestRun);
        while (repeatEnd < longest && *repeatEnd == *at) {
            ++repeatEnd;
        }
        const std::size_t repeat = static_cast<std::size_t>(repeatEnd - at);
        if (repeat >= kShortestRepeat) {
            AppendLiterals(literals, at, out);
            out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(repeat)));
            out.push_back(*at);
            literals = repeatEnd;
        }
        at = repeatEnd;
    }
    AppendLiterals(literals, end, out);
}

Bytes PackRow(const std::uint8_t* row, std::size_t length) {
    Bytes packed;
    packed.reserve(length + length / kLongestRun + 1);
    AppendPackedRow(row, length, packed);
    return packed;
}

Bytes PackRow(const Bytes& row) { return PackRow(row.data(), row.size()); }

}  // namespace docwriter
