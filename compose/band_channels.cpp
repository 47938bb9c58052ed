// Rows of a band's channel runs decoded to sample values, and masks worked out from them.
#include "compose/band_channels.h"

#include <cmath>
#include <cstring>

namespace imbrel {
namespace {

// A big-endian single-precision light level, clamped to 0..1 (NaN as 0).
double LightLevel(const std::uint8_t* bytes) noexcept {
    // Shifting the bytes together gives the same number on a host of either byte order; the copy
    // below then reinterprets its bits without converting the value.
    const std::uint32_t bits = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                               std::uint32_t{bytes[2]} << 8 | bytes[3];
    float level = 0;
    std::memcpy(&level, &bits, sizeof level);
    // Written as a negated test because NaN fails every comparison; `level <= 0` would let it
    // through. Infinity is caught by the next line and becomes 1.
    if (!(level > 0)) return 0;  // NaN too
    return level < 1 ? level : 1;
}

// Stored 8-bit or big-endian 16-bit samples as their levels' values, a vector at a time.
template <class V>
struct LevelKernel {
    const std::uint8_t* samples;
    double* out;
    GridLanes<V> grid;
    bool words;

    // p counts samples, not bytes, so words lie at twice the index, widened first so that the
    // doubling can't overflow 32 bits.
    [[gnu::always_inline]] void At(std::int32_t p) const noexcept {
        const V levels = words ? lanes::FromWords<V>(samples + 2 * static_cast<std::int64_t>(p))
                               : lanes::FromBytes<V>(samples + p);
        lanes::Store<V>(out + p, grid.Value(levels));
    }
};

struct LevelSamples {
    const std::uint8_t* samples;
    double* out;
    GridScale grid;
    bool words;

    template <class V>
    [[gnu::always_inline]] LevelKernel<V> Prepare() const noexcept {
        return {samples, out, GridLanes<V>(grid), words};
    }
};

}  // namespace

void BandChannel::Start(const ChannelSource* channel, const ChannelRun& run, std::int32_t bitDepth) noexcept {
    channel_ = channel;
    run_ = run;
    // A channel at document row 100 whose run begins at its row 20 starts at document row 120.
    next_ = channel->documentRow + run.first;
    rows_.emplace(channel->rows, bitDepth, bytes_, run.end - run.first, rowBuffer_);
}

void BandChannel::Samples(std::int32_t y, std::int32_t x0, std::int32_t x1, const SampleScale& scale,
                          double* out) noexcept {
    // Rows can only be walked forward: a y below next_ would skip nothing and return a later row's
    // samples.
    for (; next_ < y; ++next_) rows_->Skip();
    const std::uint8_t* const row = rows_->Next();
    ++next_;
    // Stored rows begin at the channel's own column: with documentColumn 10, x0 14 and 16-bit
    // samples, reading starts 4 samples, or 8 bytes, in.
    const std::int64_t first = x0 - channel_->documentColumn;
    SampleValues(row + first * (scale.bitDepth / 8), x1 - x0, scale, out);
}

void SampleValues(const std::uint8_t* stored, std::int32_t count, const SampleScale& scale, double* out,
                  Lanes lanes) noexcept {
    if (scale.bitDepth == 32) {
        for (std::int32_t i = 0; i < count; ++i) out[i] = LightLevel(stored + 4 * static_cast<std::int64_t>(i));
        return;
    }
    EachPixel(LevelSamples{stored, out, scale.grid, scale.bitDepth == 16}, count, lanes);
}

void MaskValues(const MaskSource& mask, BandChannel& channel, std::int32_t y, std::int32_t x0, std::int32_t x1,
                const SampleScale& scale, double* out) noexcept {
    const std::int32_t count = x1 - x0;
    if (!mask.applies) {
        for (std::int32_t i = 0; i < count; ++i) out[i] = 1;
        return;
    }
    // The default goes everywhere first, so columns outside the rectangle and rows the channel
    // doesn't cover need no case of their own.
    for (std::int32_t i = 0; i < count; ++i) out[i] = mask.defaultValue;
    if (mask.channel >= 0 && channel.Covers(y)) {
        // For columns 0 to 10 and a mask from 4 to 20, samples fill out[4] to out[9] and the first
        // four keep the default.
        const std::int32_t from = x0 > mask.left ? x0 : mask.left;
        const std::int32_t to = x1 < mask.right ? x1 : mask.right;
        if (from < to) channel.Samples(y, from, to, scale, out + (from - x0));
    }
    if (mask.inverted) {
        for (std::int32_t i = 0; i < count; ++i) out[i] = 1 - out[i];
    }
    // Density shrinks the distance from 1, after any inversion: 0.2 at density 0.5 becomes 0.6,
    // and density 0 gives 1 everywhere.
    if (mask.dense) {
        for (std::int32_t i = 0; i < count; ++i) out[i] = 1 - (1 - out[i]) * mask.density;
    }
}

}  // namespace imbrel
