// A worker's view of the channels one step reads: their rows of the band, fetched through the calling
// thread or inflated in the stream's turn, and decoded row by row to sample values.
#pragma once

#include <cstdint>
#include <optional>

#include "compose/grid_scale.h"
#include "compose/record_sources.h"
#include "rows/located_rows.h"

namespace imbrel {

// Sample values of the document's levels: level / top.
struct SampleScale {
    GridScale grid;
    std::int32_t bitDepth;
};

// One channel's rows of the band, held in a slot of the worker's memory.
class BandChannel {
public:
    // The slot's memory: the run's bytes, and a row of decoded stored samples.
    void Bind(std::uint8_t* bytes, std::uint8_t* rowBuffer) noexcept {
        bytes_ = bytes;
        rowBuffer_ = rowBuffer;
    }
    std::uint8_t* Bytes() const noexcept { return bytes_; }

    // Takes the channel's run of this band, whose bytes are now in Bytes(); none: nothing read.
    void Start(const ChannelSource* channel, const ChannelRun& run, std::int32_t bitDepth) noexcept;
    void Clear() noexcept {
        channel_ = nullptr;
        rows_.reset();
    }

    // Whether the channel has document row y among those the band placed.
    bool Covers(std::int32_t y) const noexcept {
        return channel_ != nullptr && y >= channel_->documentRow + run_.first && y < channel_->documentRow + run_.end;
    }
    // Row y's samples for document columns x0 to x1 (excluded), which the channel's columns hold, into
    // `out`; rows are taken in order, each once, and rows the band never asks for are passed over.
    void Samples(std::int32_t y, std::int32_t x0, std::int32_t x1, const SampleScale& scale, double* out) noexcept;
    const ChannelSource* Source() const noexcept { return channel_; }
    const ChannelRun& Run() const noexcept { return run_; }

private:
    const ChannelSource* channel_ = nullptr;
    ChannelRun run_{};
    std::optional<RunRows> rows_;
    std::int32_t next_ = 0;  // the document row the walker stands at
    std::uint8_t* bytes_ = nullptr;
    std::uint8_t* rowBuffer_ = nullptr;
};

// `count` stored samples of a row (bytes, big-endian 16-bit words or big-endian 32-bit light levels) as
// values: level / top, or the light level clamped to 0..1 (NaN as 0).
void SampleValues(const std::uint8_t* stored, std::int32_t count, const SampleScale& scale, double* out,
                  Lanes lanes = Lanes::Widest) noexcept;

// A record's mask on row y for columns x0 to x1 (excluded): its sample inside its rectangle and its
// default value outside, then inverted and given its density; 1 where no mask applies.
void MaskValues(const MaskSource& mask, BandChannel& channel, std::int32_t y, std::int32_t x0, std::int32_t x1,
                const SampleScale& scale, double* out) noexcept;

}  // namespace imbrel
