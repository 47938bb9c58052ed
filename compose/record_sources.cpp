// Every record the plan draws: its channels found and located, its mask chosen, its ranges weighed.
#include "compose/record_sources.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "compose/adjustment_source.h"
#include "rows/decode_limits.h"
#include "rows/scanline.h"

namespace imbrel {
namespace {

constexpr std::int32_t kSecondMaskChannelId = -3;
// Sizes the channel array: no record adds more than this in Locate.
constexpr std::int32_t kMostChannelsPerRecord = 6;  // four colours, transparency, one mask
constexpr std::uint8_t kMaskDisabled = 2;
constexpr std::uint8_t kMaskInverted = 4;
constexpr std::uint8_t kMaskFromOtherData = 8;
// What the steps read of a record.
constexpr std::uint8_t kReadsMask = 1;
constexpr std::uint8_t kReadsPixels = 2;
constexpr std::uint8_t kAdjusts = 4;

// The entry of the record's channel with this id among those it stores, the last of them as in the layer
// import, where a later channel overwrites an earlier one; -1 when none.
std::int32_t EntryOf(const LayerRecord& layer, std::int32_t id) noexcept {
    // Entries past the stored limit are never looked at. Walking down from the end finds the last
    // duplicate first: with ids 0, 1, 0, id 0 gives entry 2.
    const int stored = std::min<int>(layer.channelCount, kMaxStoredChannels);
    for (int i = stored - 1; i >= 0; --i) {
        if (layer.channelIds[i] == id) return i;
    }
    return -1;
}

// Ranges that weigh every value 1: black from 0, white up to 255.
bool WeighAll(const LayerRecord& layer) noexcept {
    // Each range is four bytes, the black pair and then the white pair. A record without ranges
    // passes too, so it needs no blending by range.
    for (int i = 0; i < layer.blendRangeCount; ++i) {
        const std::uint8_t* entry = layer.blendRanges + 4 * i;
        if (entry[0] != 0 || entry[1] != 0 || entry[2] != 255 || entry[3] != 255) return false;
    }
    return true;
}

}  // namespace

// Turns a document band into rows of the channel. With bands of 64 rows and a channel of 100 rows
// at document row 100, in a document of at least 200 rows, band 1 gives rows 0 to 28, band 2 rows
// 28 to 92 and band 3 rows 92 to 100.
ChannelRun RunOf(const ChannelSource& channel, const Bands& bands, std::int32_t band) noexcept {
    ChannelRun run{};
    const std::int32_t index = band - channel.firstBand;
    // A band the channel does not reach gives the empty run; so does every band for a channel
    // wholly outside the document, whose band count is 0.
    if (index < 0 || index >= channel.bandCount) return run;
    const auto placed = [&](std::int32_t b) {
        const std::int64_t row = std::int64_t{bands.First(b)} - channel.documentRow;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(row, 0, channel.rows.rows));
    };
    run.first = placed(band);
    run.end = index + 1 < channel.bandCount
                  ? placed(band + 1)
                  : static_cast<std::int32_t>(std::clamp<std::int64_t>(
                        std::int64_t{bands.documentRows} - channel.documentRow, 0, channel.rows.rows));
    // The inflate ranges of successive bands join without a gap and cover the whole channel,
    // including rows the document cuts off. A channel that starts 10 rows above the document has
    // first = 10 in its first band but inflates from row 0.
    run.inflateFirst = index == 0 ? 0 : run.first;
    run.inflateEnd = index + 1 == channel.bandCount ? channel.rows.rows : run.end;
    // Only stored channels have offsets: one for the start of each band and one for the end of the
    // last, so index + 1 is within them.
    if (channel.offsets != nullptr) {
        run.firstOffset = channel.offsets[index];
        run.endOffset = channel.offsets[index + 1];
    }
    return run;
}

// Blocks go back without a destructor call on the objects built in them, so those objects must not
// come to need one. Scratch blocks are not listed here: the method that allocates one frees it on
// each of its ways out.
RecordSources::~RecordSources() {
    if (document_.allocator == nullptr) return;
    for (void* block : {static_cast<void*>(records_), static_cast<void*>(channels_), static_cast<void*>(offsets_),
                        static_cast<void*>(functions_)}) {
        if (block != nullptr) document_.allocator->Free(block);
    }
}

void* RecordSources::Allocate(std::int64_t bytes) noexcept {
    // The limit is checked before the size is narrowed to 32 bits. Zero bytes also give null,
    // which callers take for lack of memory, so they ask for at least 1 where a count may be 0.
    if (document_.allocator == nullptr || bytes <= 0 || bytes > kLargestSize) return nullptr;
    return document_.allocator->Allocate(static_cast<std::uint32_t>(bytes));
}

// Returns the index in channels_, or -1. A channel the record lacks is no error, while one that is
// too large also sets tooLarge_, by which Locate fails the whole composition. Only the place and
// size are filled in here; bands, storage and offsets come from LocateChannels.
std::int32_t RecordSources::AddChannel(std::int32_t record, std::int32_t id, std::int32_t top, std::int32_t left,
                                       std::int64_t rows, std::int64_t width) noexcept {
    const std::int32_t entry = EntryOf(document_.layers[record], id);
    // Rows and width come as 64-bit values because a mask's extent can exceed 32 bits; the size
    // check has to stay ahead of the narrowing casts below.
    if (entry < 0 || channelCount_ == channelCapacity_) return -1;
    // Rows wider or longer than a decoder can hold are refused, as the layer import refuses them.
    if (rows > kLargestSize || width > kLargestSize || RowBufferBytes(document_.bitDepth, width) > kLargestSize) {
        tooLarge_ = true;
        return -1;
    }
    ChannelSource& channel = channels_[channelCount_];
    channel = ChannelSource{};
    channel.record = record;
    channel.entry = entry;
    channel.documentRow = top;
    channel.documentColumn = left;
    channel.rows.rows = static_cast<std::int32_t>(rows);
    channel.rows.width = static_cast<std::int32_t>(width);
    return channelCount_++;
}

// The mask that applies: the second one where the record has its settings and channel, else the first;
// an empty rectangle with default 0 hides everything, any other is no mask, as is a rectangle without data.
void RecordSources::ChooseMask(std::int32_t record) noexcept {
    const LayerRecord& layer = document_.layers[record];
    MaskSource& mask = records_[record].mask;
    // The second mask needs both its settings and its channel. Once it is chosen the first is not
    // tried again, even if the second turns out to be disabled or empty.
    const bool second = layer.hasSecondMask != 0 && EntryOf(layer, kSecondMaskChannelId) >= 0;
    if (!second && layer.hasMaskData == 0) return;
    const std::uint8_t flags = second ? layer.secondMaskFlags : layer.maskFlags;
    if ((flags & kMaskDisabled) != 0) return;
    mask.top = second ? layer.secondMaskTop : layer.maskTop;
    mask.left = second ? layer.secondMaskLeft : layer.maskLeft;
    mask.bottom = second ? layer.secondMaskBottom : layer.maskBottom;
    mask.right = second ? layer.secondMaskRight : layer.maskRight;
    const std::uint8_t defaultColor = second ? layer.secondMaskDefaultColor : layer.maskDefaultColor;
    mask.defaultValue = defaultColor / 255.0;
    mask.inverted = (flags & kMaskInverted) != 0;
    // Chooses which density applies. The first mask takes the vector density when its flag says it
    // came from other data, or when a second mask channel exists without settings that would make
    // it the mask. In the other cases, the second mask included, the user density applies. A
    // density of 51 becomes 0.2.
    const bool vector = !second && ((flags & kMaskFromOtherData) != 0 || EntryOf(layer, kSecondMaskChannelId) >= 0);
    if (vector ? layer.hasVectorDensity != 0 : layer.hasUserDensity != 0) {
        mask.dense = true;
        mask.density = (vector ? layer.vectorDensity : layer.userDensity) / 255.0;
    }
    const bool empty = mask.bottom <= mask.top || mask.right <= mask.left;
    // An empty rectangle that hides everything applies without a channel, so a mask that applies
    // may have only its default value to give.
    if (empty) {
        mask.applies = defaultColor == 0;
        return;
    }
    const std::int32_t id = second ? kSecondMaskChannelId : kUserMaskChannelId;
    mask.channel = AddChannel(record, id, mask.top, mask.left, std::int64_t{mask.bottom} - mask.top,
                              std::int64_t{mask.right} - mask.left);
    mask.applies = mask.channel >= 0;
}

// Works in two steps: the bands each channel meets are counted first, so that all offsets fit in
// one block, and LocateEach then fills that block channel by channel.
ZelResult RecordSources::LocateChannels(DocumentState& document, const Bands& bands) noexcept {
    std::int64_t offsetCount = 0;
    for (std::int32_t c = 0; c < channelCount_; ++c) {
        ChannelSource& channel = channels_[c];
        const std::int64_t firstRow = std::max<std::int64_t>(channel.documentRow, 0);
        const std::int64_t endRow =
            std::min<std::int64_t>(std::int64_t{channel.documentRow} + channel.rows.rows, bands.documentRows);
        if (endRow > firstRow) {
            // With bands of 64 rows, channel rows at document rows 100 to 199 give first band 1
            // and last band 199 / 64 = 3, so 3 bands and 4 offsets. Zip channels are counted as
            // well, since the storage is not known yet; their share stays unused.
            channel.firstBand = static_cast<std::int32_t>(firstRow / bands.rows);
            channel.bandCount = static_cast<std::int32_t>((endRow - 1) / bands.rows) - channel.firstBand + 1;
            offsetCount += channel.bandCount + 1;
        }
    }
    offsets_ = static_cast<std::int64_t*>(Allocate(std::max<std::int64_t>(offsetCount, 1) * 8));
    // Scratch shared by all channels: none meets more than every band, so one more than the band
    // count is enough.
    auto* const breaks = static_cast<std::int32_t*>(Allocate((std::int64_t{bands.count} + 1) * 4));
    if (offsets_ == nullptr || breaks == nullptr) {
        if (breaks != nullptr) document.allocator->Free(breaks);
        return kZelErr_NoMemory;
    }
    const ZelResult result = LocateEach(document, bands, breaks);
    document.allocator->Free(breaks);
    return result;
}

// Channels were added record by record, so one walk over the records finds where each one's data starts.
ZelResult RecordSources::LocateEach(DocumentState& document, const Bands& bands, std::int32_t* breaks) noexcept {
    std::int64_t recordStart = document.layerChannelDataStart;
    std::int32_t record = 0;
    std::int64_t nextOffset = 0;
    for (std::int32_t c = 0; c < channelCount_; ++c) {
        ChannelSource& channel = channels_[c];
        // The walk only goes forward, so channels_ must stay in ascending record order. Lengths
        // are added as unsigned, so one with its top bit set moves the position forward, not back.
        for (; record < channel.record; ++record) {
            recordStart += static_cast<std::uint32_t>(document.layers[record].channelDataTotal);
        }
        const LayerRecord& layer = document.layers[record];
        std::int64_t at = recordStart;
        for (std::int32_t i = 0; i < channel.entry; ++i) at += static_cast<std::uint32_t>(layer.channelLengths[i]);
        const std::int32_t rows = channel.rows.rows;
        const std::int32_t width = channel.rows.width;
        // This comes before the check for bands, so a channel wholly outside the document can
        // still fail the composition.
        ZelResult result = LocateLayerRows(document, at, static_cast<std::uint32_t>(layer.channelLengths[channel.entry]),
                                           rows, width, &channel.rows);
        if (result != kZelOk) return result;
        largestRowBuffer_ = std::max(largestRowBuffer_, RowBufferBytes(document.bitDepth, width));
        if (channel.bandCount == 0) continue;
        // Zip channels get a running number and no offsets. For stored ones the breaks are the
        // rows where RunOf starts its runs, plus the last run's end: 0, 28, 92, 100 for the
        // channel in the example there. The two calculations must agree, or a run's offsets would
        // belong to other rows.
        if (channel.rows.storage != RowStorage::Stored) {
            channel.zip = zipCount_++;
        } else {
            channel.offsets = offsets_ + nextOffset;
            nextOffset += channel.bandCount + 1;
            for (std::int32_t i = 0; i <= channel.bandCount; ++i) {
                const std::int64_t row = i < channel.bandCount
                                             ? std::int64_t{bands.First(channel.firstBand + i)} - channel.documentRow
                                             : std::int64_t{bands.documentRows} - channel.documentRow;
                breaks[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(row, 0, rows));
            }
            result = MeasureRowOffsets(channel.rows, breaks, channel.bandCount + 1, channel.offsets);
            if (result != kZelOk) return result;
        }
        // Must follow the offsets, which RunOf copies into the run. The largest run over all
        // channels and bands is kept.
        for (std::int32_t b = channel.firstBand; b < channel.firstBand + channel.bandCount; ++b) {
            const ChannelRun run = RunOf(channel, bands, b);
            largestRun_ = std::max(largestRun_, RunBytes(channel.rows, run.first, run.end, run.firstOffset, run.endOffset));
        }
    }
    return kZelOk;
}

// Builds one function for each record marked as adjusting, in record order, and stores its index
// in the record. The settings and the source buffer are scratch, reused for each layer and sized
// for the largest source.
ZelResult RecordSources::BuildAdjustments(DocumentState& document, const std::uint8_t* marked) noexcept {
    std::int32_t count = 0;
    std::uint32_t largestSource = 1;
    for (std::int32_t r = 0; r < document.layerCount; ++r) {
        if ((marked[r] & kAdjusts) == 0) continue;
        ++count;
        largestSource = std::max(largestSource, AdjustmentSourceBytes(document, document.layers[r]));
    }
    if (count == 0) return kZelOk;
    functions_ = static_cast<AdjustmentFunction*>(Allocate(std::int64_t{count} * sizeof(AdjustmentFunction)));
    auto* const settings = static_cast<AdjustmentSettings*>(Allocate(sizeof(AdjustmentSettings)));
    auto* const buffer = static_cast<std::uint8_t*>(Allocate(largestSource));
    auto cleanUp = [&](ZelResult result) {
        if (settings != nullptr) document.allocator->Free(settings);
        if (buffer != nullptr) document.allocator->Free(buffer);
        return result;
    };
    if (functions_ == nullptr || settings == nullptr || buffer == nullptr) return cleanUp(kZelErr_NoMemory);
    // The tables' bytes first, then the tables in one block: each layer's blocks are read twice.
    for (int pass = 0; pass < 2; ++pass) {
        std::int64_t bytes = 0;
        std::int32_t function = 0;
        for (std::int32_t r = 0; r < document.layerCount; ++r) {
            if ((marked[r] & kAdjusts) == 0) continue;
            const ZelResult read = ReadAdjustmentSource(document, document.layers[r], buffer, largestSource, settings);
            if (read != kZelOk) return cleanUp(read);
            // Rounded up to a multiple of 8, so 257 bytes take 264 and the colour tables behind
            // them start at a multiple of 8 from the start of the block.
            const auto tableBytes = static_cast<std::int64_t>((AdjustmentFunction::TableBytes(*settings) + 7) / 8 * 8);
            const auto colourBytes = static_cast<std::int64_t>(AdjustmentFunction::ColourTableBytes(*settings));
            if (pass == 1) {
                AdjustmentFunction* const built = new (functions_ + function) AdjustmentFunction;
                std::uint8_t* const memory = tables_.Bytes() + bytes;
                if (!built->Build(*settings, memory, static_cast<std::size_t>(tableBytes))) {
                    return cleanUp(kZelErr_NoMemory);
                }
                // Only a speed-up: in a host's block not aligned for doubles the function reads its levels.
                if (colourBytes > 0) {
                    built->BuildColourTables(memory + tableBytes, static_cast<std::size_t>(colourBytes));
                }
                records_[r].adjustment = function;
            }
            bytes += tableBytes + colourBytes;
            ++function;
        }
        // The sum is compared with the limit before the cast to 32 bits, and at least 8 bytes are
        // asked for even when no function needs a table.
        if (pass == 0 && (bytes > kLargestSize ||
                          tables_.Obtain(document.memoryBlocks, static_cast<std::int32_t>(std::max<std::int64_t>(bytes, 8))) != kZelOk)) {
            return cleanUp(kZelErr_NoMemory);
        }
    }
    return cleanUp(kZelOk);
}

// The order matters: the steps mark what is read, the marks decide which channels are added, and
// only then can adjustments be built and channels located. On failure the destructor frees the
// member arrays, but `marked` is a local and has to be freed on each way out.
ZelResult RecordSources::Locate(DocumentState& document, const CompositionPlan& plan, const Bands& bands) noexcept {
    const std::int32_t records = document.layerCount;
    records_ = static_cast<RecordSource*>(Allocate(std::int64_t{std::max(records, 1)} * sizeof(RecordSource)));
    channelCapacity_ = kMostChannelsPerRecord * std::max(records, 1);
    channels_ = static_cast<ChannelSource*>(Allocate(std::int64_t{channelCapacity_} * sizeof(ChannelSource)));
    if (records_ == nullptr || channels_ == nullptr) return kZelErr_NoMemory;
    for (std::int32_t r = 0; r < records; ++r) new (records_ + r) RecordSource;

    // What the steps read of each record: its pixels and mask, or a group's mask alone.
    auto* const marked = static_cast<std::uint8_t*>(Allocate(std::max(records, 1)));
    if (marked == nullptr) return kZelErr_NoMemory;
    std::memset(marked, 0, static_cast<std::size_t>(records));
    for (std::int32_t s = 0; s < plan.count; ++s) {
        const CompositionStep& step = plan.steps[s];
        const bool pixels = step.kind == StepKind::DrawLayer || step.kind == StepKind::PushBase ||
                            step.kind == StepKind::ClipLayer;
        // Marks add up over the steps, so a record that several steps use gets everything they
        // read. An adjustment's own step marks its mask here and the adjustment itself on the next
        // line.
        if (step.record >= 0) marked[step.record] |= pixels ? kReadsPixels : kReadsMask;
        if (step.kind == StepKind::DrawAdjustment) marked[step.record] |= kAdjusts;
        // A layer limits what is clipped to it by its shape; an adjustment layer by its mask alone.
        if (step.base >= 0) marked[step.base] |= IsAdjustment(document.layers[step.base]) ? kReadsMask : kReadsPixels;
    }
    const int colours = ColourChannels(DocumentColourModel(document));
    for (std::int32_t r = 0; r < records; ++r) {
        if (marked[r] == 0) continue;
        const LayerRecord& layer = document.layers[r];
        RecordSource& source = records_[r];
        if ((marked[r] & kReadsPixels) != 0) {
            std::int32_t width = 0;
            std::int32_t height = 0;
            if (!LayerExtent(layer.left, layer.right, &width) || !LayerExtent(layer.top, layer.bottom, &height)) {
                document.allocator->Free(marked);
                return kZelErr_NoMemory;
            }
            // A colour channel the record lacks leaves -1 in its place. The colours, the
            // transparency and then the mask are added before the next record's channels, which
            // keeps channels_ in the order LocateEach walks.
            for (int c = 0; c < colours; ++c) source.colour[c] = AddChannel(r, c, layer.top, layer.left, height, width);
            source.alpha = AddChannel(r, kTransparencyChannelId, layer.top, layer.left, height, width);
            source.blendIf = !WeighAll(layer);
        }
        ChooseMask(r);
    }
    // A channel that was too large ends the work here, before any adjustment block is read.
    // BuildAdjustments still needs the marks, so they are freed only after it.
    ZelResult result = tooLarge_ ? kZelErr_NoMemory : BuildAdjustments(document, marked);
    document.allocator->Free(marked);
    return result != kZelOk ? result : LocateChannels(document, bands);
}

}  // namespace imbrel
