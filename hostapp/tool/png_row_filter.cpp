// PNG row filtering: the four predictors, and the choice among them by the smallest sum of distances.
#include "hostapp/tool/png_row_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hostapp {

namespace {

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// One row, its predecessor (zeros above the first row) and the distance to the corresponding byte
// of the pixel on the left: bytes per pixel, at least one.
struct RowView {
    const std::uint8_t* raw;
    const std::uint8_t* above;
    std::size_t bytes;
    std::size_t left;
};

std::uint8_t PaethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Each loop is split at the first pixel, which has nothing on its left, so the rest has no branch.
void Apply(Filter filter, const RowView& r, std::uint8_t* out) {
    const std::size_t head = std::min(r.left, r.bytes);
    switch (filter) {
        case kNone: std::memcpy(out, r.raw, r.bytes); break;
        case kSub:
            std::memcpy(out, r.raw, head);
            for (std::size_t i = head; i < r.bytes; ++i) out[i] = static_cast<std::uint8_t>(r.raw[i] - r.raw[i - r.left]);
            break;
        case kUp:
            for (std::size_t i = 0; i < r.bytes; ++i) out[i] = static_cast<std::uint8_t>(r.raw[i] - r.above[i]);
            break;
        case kAverage:
            for (std::size_t i = 0; i < head; ++i) out[i] = static_cast<std::uint8_t>(r.raw[i] - r.above[i] / 2);
            for (std::size_t i = head; i < r.bytes; ++i) {
                out[i] = static_cast<std::uint8_t>(r.raw[i] - (r.raw[i - r.left] + r.above[i]) / 2);
            }
            break;
        case kPaeth:
            for (std::size_t i = 0; i < head; ++i) out[i] = static_cast<std::uint8_t>(r.raw[i] - r.above[i]);
            for (std::size_t i = head; i < r.bytes; ++i) {
                out[i] = static_cast<std::uint8_t>(
                    r.raw[i] - PaethPredictor(r.raw[i - r.left], r.above[i], r.above[i - r.left]));
            }
            break;
    }
}

// Bytes of 128 and more count as negative: 255 is a distance of 1.
std::size_t SignedDistances(const std::uint8_t* bytes, std::size_t size) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += bytes[i] < 128 ? bytes[i] : 256u - bytes[i];
    return sum;
}

}  // namespace

bool FiltersAdaptively(const PngImage& image) {
    return image.colour != PngColour::Palette && image.bitDepth >= 8;
}

RowFilter::RowFilter(const PngImage& image)
    : image_(image),
      rowBytes_(image.RowBytes()),
      left_(std::max<std::size_t>(1, static_cast<std::size_t>(image.Samples()) * image.bitDepth / 8)),
      adaptive_(FiltersAdaptively(image)),
      zeros_(adaptive_ ? rowBytes_ : 0, 0),
      candidates_(adaptive_ ? 4 * rowBytes_ : 0) {}

void RowFilter::Append(std::uint32_t first, std::uint32_t end, std::vector<std::uint8_t>& out) {
    std::size_t at = out.size();
    out.resize(at + std::size_t{end - first} * (rowBytes_ + 1));
    for (std::uint32_t y = first; y < end; ++y, at += rowBytes_ + 1) {
        const std::uint8_t* raw = image_.rows.data() + std::size_t{y} * rowBytes_;
        if (!adaptive_) {
            out[at] = kNone;
            std::memcpy(&out[at + 1], raw, rowBytes_);
            continue;
        }
        const RowView row{raw, y == 0 ? zeros_.data() : raw - rowBytes_, rowBytes_, left_};
        Filter best = kNone;
        std::size_t bestSum = SignedDistances(raw, rowBytes_);
        for (const Filter filter : {kSub, kUp, kAverage, kPaeth}) {
            std::uint8_t* candidate = &candidates_[(filter - 1) * rowBytes_];
            Apply(filter, row, candidate);
            if (const std::size_t sum = SignedDistances(candidate, rowBytes_); sum < bestSum) {
                best = filter;
                bestSum = sum;
            }
        }
        out[at] = best;
        std::memcpy(&out[at + 1], best == kNone ? raw : &candidates_[(best - 1) * rowBytes_], rowBytes_);
    }
}

}  // namespace hostapp
