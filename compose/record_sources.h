// Where the compositor finds what each record draws: its channels located, their runs per band
// measured, its mask and blending ranges read, all on the calling thread before any band.
#pragma once

#include <cstdint>

#include "compose/adjustment_tables.h"
#include "compose/composition_plan.h"
#include "document/locked_block.h"
#include "document/document_state.h"
#include "rows/located_rows.h"

namespace imbrel {

// The document's rows cut into bands of `rows` rows.
struct Bands {
    std::int32_t rows = 1;   // rows of a band, the last one's aside
    std::int32_t count = 0;  // bands
    std::int32_t documentRows = 0;

    std::int32_t First(std::int32_t band) const noexcept { return band * rows; }
    std::int32_t End(std::int32_t band) const noexcept {
        return band + 1 < count ? (band + 1) * rows : documentRows;
    }
};

// One located channel and the runs of it that the bands take.
struct ChannelSource {
    std::int32_t record = 0;  // whose channel entry `entry` it is
    std::int32_t entry = 0;
    LocatedRows rows;
    std::int32_t documentRow = 0;     // the document row of its first stored row
    std::int32_t documentColumn = 0;  // and the column of their first pixel
    std::int32_t firstBand = 0;    // the bands from firstBand to firstBand + bandCount - 1 take its rows
    std::int32_t bandCount = 0;
    std::int64_t* offsets = nullptr;  // rows stored as they are: bandCount + 1 byte offsets, where each band's
                                      // rows start and where the last ends
    std::int32_t zip = -1;            // its stream among the zip streams
};

// The rows of a channel that band `band` places (first to end, excluded), and for a zip stream those it
// inflates: from `inflateFirst` to `inflateEnd`, as the first band also inflates the rows above the
// document and the last those below it.
struct ChannelRun {
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::int32_t inflateFirst = 0;
    std::int32_t inflateEnd = 0;
    std::int64_t firstOffset = 0;
    std::int64_t endOffset = 0;
};
ChannelRun RunOf(const ChannelSource& channel, const Bands& bands, std::int32_t band) noexcept;

// The mask that applies to a record (there is none where `applies` is false): its channel (-1 for
// none: the default value everywhere), rectangle in document positions, default value, inversion and
// density, when it has one.
struct MaskSource {
    bool applies = false;
    bool dense = false;  // it has a density
    std::int32_t channel = -1;
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
    double defaultValue = 0;
    bool inverted = false;
    double density = 1;
};

struct RecordSource {
    std::int32_t colour[4] = {-1, -1, -1, -1};
    std::int32_t alpha = -1;  // its transparency channel; -1: opaque inside its bounds
    MaskSource mask;
    bool blendIf = false;     // its blending ranges weigh anything below 1
    std::int32_t adjustment = -1;  // an adjustment layer's function among the sources' functions
};

class RecordSources {
public:
    explicit RecordSources(const DocumentState& document) noexcept : document_(document) {}
    ~RecordSources();
    RecordSources(const RecordSources&) = delete;
    RecordSources& operator=(const RecordSources&) = delete;

    // Locates what the plan's steps read. The failing read's result, or kZelErr_NoMemory.
    ZelResult Locate(DocumentState& document, const CompositionPlan& plan, const Bands& bands) noexcept;

    const RecordSource& Of(std::int32_t record) const noexcept { return records_[record]; }
    const ChannelSource& Channel(std::int32_t channel) const noexcept { return channels_[channel]; }
    const AdjustmentFunction& Function(std::int32_t adjustment) const noexcept { return functions_[adjustment]; }
    std::int32_t ChannelCount() const noexcept { return channelCount_; }
    std::int32_t ZipCount() const noexcept { return zipCount_; }
    // The most bytes a band's run of any one channel takes, and the widest row's buffer.
    std::int64_t LargestRun() const noexcept { return largestRun_; }
    std::int64_t LargestRowBuffer() const noexcept { return largestRowBuffer_; }

private:
    void* Allocate(std::int64_t bytes) noexcept;
    std::int32_t AddChannel(std::int32_t record, std::int32_t id, std::int32_t top, std::int32_t left,
                            std::int64_t rows, std::int64_t width) noexcept;
    void ChooseMask(std::int32_t record) noexcept;
    ZelResult LocateChannels(DocumentState& document, const Bands& bands) noexcept;
    ZelResult LocateEach(DocumentState& document, const Bands& bands, std::int32_t* breaks) noexcept;
    // The functions of the adjustment layers the plan draws (`marked` says which), their tables built
    // in one block, on the calling thread from the blocks read again.
    ZelResult BuildAdjustments(DocumentState& document, const std::uint8_t* marked) noexcept;

    const DocumentState& document_;
    RecordSource* records_ = nullptr;
    ChannelSource* channels_ = nullptr;
    std::int32_t channelCount_ = 0;
    std::int32_t channelCapacity_ = 0;
    std::int64_t* offsets_ = nullptr;
    AdjustmentFunction* functions_ = nullptr;
    HeldBlock tables_;
    std::int32_t zipCount_ = 0;
    std::int64_t largestRun_ = 0;
    std::int64_t largestRowBuffer_ = 0;
    bool tooLarge_ = false;
};

}  // namespace imbrel
