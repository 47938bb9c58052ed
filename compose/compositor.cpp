// The compositor's driver: the plan and its sources on the calling thread, then each band of rows through
// every step on whichever worker is free, and the finished band placed as the stored composite is.
#include "compose/compositor.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "compose/adjustment_tables.h"
#include "compose/band_channels.h"
#include "compose/composed_samples.h"
#include "compose/composition_plan.h"
#include "compose/record_sources.h"
#include "compose/row_compositing.h"
#include "compose/table_chains.h"
#include "document/color_modes.h"
#include "document/locked_block.h"
#include "pixels/row_clearing.h"
#include "rows/decode_limits.h"
#include "rows/scanline.h"
#include "rows/zip_band_streams.h"
#include "workers/worker_pool.h"

namespace imbrel {
namespace {

// The channels one step reads at once: four colours, transparency and mask, and a base's transparency
// and mask.
enum Slot : int { kAlphaSlot = 4, kMaskSlot = 5, kBaseAlphaSlot = 6, kBaseMaskSlot = 7, kSlots = 8 };
// Requests for runs are numbered by worker and slot set; the zip streams' requests for pieces come after them.
constexpr int kZipRequests = 2 * kMostWorkers;
// One worker's canvases for a band take about this much, whatever the document's width and nesting.
constexpr std::int64_t kCanvasBudget = 2 << 20;
constexpr std::int64_t kMostBandRows = 64;
// Below this many pixels the threads' start costs more than they save.
constexpr std::int64_t kSmallestThreadedImage = 64 * 1024;
// The workers' memory together stays within this: deeply nested groups take fewer workers rather than more
// memory.
constexpr std::int64_t kWorkspaceBudget = 64 << 20;
// The zip streams read pieces as large as this share of their memory allows.
constexpr std::int64_t kZipPieceBudget = 4 << 20;

class Compositor final : public WorkerJobs {
public:
    Compositor(DocumentState& document, const DeliveredLayout& layout, const PixelFrame& frame) noexcept
        : document_(document), layout_(layout), frame_(frame), sources_(document) {}
    ~Compositor() { ReleasePlan(document_, &plan_); }
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    ZelResult Compose() noexcept;
    void Run(std::int32_t band, int worker) noexcept override;
    void Serve(int request) noexcept override;

private:
    // The channels one step reads, fetched while the step before it is worked out: the slots, the runs the
    // calling thread reads into them, and the ticket of that request.
    struct SlotSet {
        BandChannel slots[kSlots];
        std::int32_t asked = 0;
        int askedSlots[kSlots] = {};
        std::int64_t ticket = -1;  // -1: nothing asked for
        ZelResult readResult = kZelOk;
    };
    struct Worker {
        int index = 0;
        double** canvases = nullptr;
        std::int32_t depth = 0;
        SlotSet sets[2];
        BandChannel* slots = nullptr;  // the current step's
        double* samples[kSlots] = {};
        Planes colour{};           // a row of source colours
        double* coverage = nullptr;
        double* values = nullptr;  // a row of further values: masks, k, a base's coverage
        std::uint8_t* dropped = nullptr;  // zip rows inflated and not placed
        std::uint8_t* output = nullptr;   // a row of the composite as stored
        RowScratch scratch{};
    };

    void ChooseBands(int workers) noexcept;
    // The shared levels and each worker's memory; fewer workers where theirs would pass the budget.
    ZelResult ObtainMemory(int& workers) noexcept;
    ZelResult StartZipStreams() noexcept;
    void Fail(ZelResult result) noexcept;
    bool Failed() const noexcept { return result_.load() != kZelOk; }

    // The channels a step reads (-1: none in that slot); false when it reads none.
    bool StepChannels(const CompositionStep& step, std::int32_t (&channels)[kSlots]) const noexcept;
    // The first step from `from` on that reads channels, or the plan's end.
    std::int32_t NextReading(std::int32_t from) const noexcept;
    // Starts the slots of a set on the step's runs of this band and asks the calling thread to read the
    // stored ones, without waiting; Complete waits for them and inflates the zip streams' runs in their
    // turn. False after a failure, theirs or an earlier one.
    void Prepare(Worker& worker, SlotSet& set, std::int32_t band, const CompositionStep& step) noexcept;
    bool Complete(Worker& worker, SlotSet& set) noexcept;
    bool Inflate(Worker& worker, BandChannel& slot) noexcept;

    void Execute(Worker& worker, std::int32_t band, const CompositionStep& step) noexcept;
    void DrawLayer(Worker& worker, std::int32_t band, const CompositionStep& step) noexcept;
    void PushBase(Worker& worker, std::int32_t band, const CompositionStep& step) noexcept;
    void PopCanvas(Worker& worker, std::int32_t band, const CompositionStep& step) noexcept;
    void PassThrough(Worker& worker, std::int32_t band, const CompositionStep& step) noexcept;
    // Runs `apply(row, y, values)` for each row of the band with the record's mask over the whole row.
    template <class Apply>
    void EachMaskRow(const Worker& worker, std::int32_t band, std::int32_t record, Apply apply) noexcept;
    void Output(Worker& worker, std::int32_t band) noexcept;

    // Row `row` of a canvas: a plane of the document's width per channel.
    Planes CanvasRow(const Worker& worker, std::int32_t canvas, std::int32_t row) const noexcept {
        return {worker.canvases[canvas] + static_cast<std::int64_t>(row) * rowValues_, width_};
    }
    // A layer's source colours on row y, columns x0 to x1, into the first x1 - x0 values of worker.colour.
    void SourceColours(Worker& worker, std::int32_t y, std::int32_t x0, std::int32_t x1) noexcept;
    // Its coverage there: shape x mask, times a base's shape x mask x opacity when `base` is one.
    void LayerCoverage(Worker& worker, const RecordSource& source, std::int32_t y, std::int32_t x0,
                       std::int32_t x1) noexcept;
    // Multiplies worker.coverage by what limits a layer clipped to `base` (none when -1).
    void LimitByBase(Worker& worker, std::int32_t base, std::int32_t y, std::int32_t x0, std::int32_t x1) noexcept;
    // The step's adjustment, or `function` in its place (a chain's that starts at the step).
    void DrawAdjustment(Worker& worker, std::int32_t band, const CompositionStep& step,
                        const AdjustmentFunction& function) noexcept;
    // A base's shape x mask x opacity on row y, columns x0 to x1, into worker.values.
    void BaseFactor(Worker& worker, std::int32_t base, std::int32_t y, std::int32_t x0, std::int32_t x1) noexcept;
    // Multiplies worker.coverage by the layer's blend-if weights of `source` over `backdrop`.
    void WeighBlendIf(Worker& worker, const LayerRecord& layer, Planes source, Planes backdrop,
                      std::int32_t pixels) noexcept;

    DocumentState& document_;
    const DeliveredLayout& layout_;
    const PixelFrame& frame_;
    CompositionPlan plan_;
    RecordSources sources_;
    TableChains chains_;
    Bands bands_;
    RowFormat format_{};
    SampleScale scale_{};
    HeldBlock levels_;
    HeldBlock memory_;
    Worker workers_[kMostWorkers];
    ZipBandStreams zips_;
    WorkerPool* pool_ = nullptr;
    std::atomic<ZelResult> result_{kZelOk};
    std::int32_t width_ = 0;
    std::int64_t rowValues_ = 0;  // doubles of a canvas row
    std::int32_t composed_ = 0;
    bool alphaDelivered_ = false;
};

// A blending range entry's weight of v (0..255): 0 below black-low and above white-high; between them the
// white ramp's value where v is on it (where the ramps overlap too), else the black ramp's, else 1. A ramp of
// no width is a step.
double RangeWeight(const std::uint8_t* entry, double v) noexcept {
    const double blackLow = entry[0];
    const double blackHigh = entry[1];
    const double whiteLow = entry[2];
    const double whiteHigh = entry[3];
    if (v < blackLow || v > whiteHigh) return 0;
    if (v > whiteLow) return (whiteHigh - v) / (whiteHigh - whiteLow);
    if (v < blackHigh) return (v - blackLow) / (blackHigh - blackLow);
    return 1;
}

void Compositor::Fail(ZelResult result) noexcept {
    ZelResult expected = kZelOk;
    if (result_.compare_exchange_strong(expected, result)) zips_.FailAll();
}

void Compositor::ChooseBands(int workers) noexcept {
    const std::int64_t rowBytes = rowValues_ * 8 * std::max(plan_.canvases, 1);
    std::int64_t rows = std::clamp<std::int64_t>(kCanvasBudget / std::max<std::int64_t>(rowBytes, 1), 1, kMostBandRows);
    // At least two bands a worker, where the document has rows for them.
    if (workers > 1) rows = std::max<std::int64_t>(1, std::min<std::int64_t>(rows, document_.rowCount / (2 * workers)));
    bands_.rows = static_cast<std::int32_t>(rows);
    bands_.documentRows = document_.rowCount;
    bands_.count = static_cast<std::int32_t>((std::int64_t{document_.rowCount} + rows - 1) / rows);
}

ZelResult Compositor::ObtainMemory(int& workers) noexcept {
    // The value of every level, shared by the workers, for the steps that round through it.
    const auto levels = static_cast<std::int32_t>(format_.top) + 1;
    if (levels_.Obtain(document_.memoryBlocks, levels * 8) != kZelOk) return kZelErr_NoMemory;
    auto* const values = reinterpret_cast<double*>(levels_.Bytes());
    for (std::int32_t level = 0; level < levels; ++level) values[level] = level / format_.top;
    format_.levels = values;
    scale_ = SampleScale{GridOf(format_.top), document_.bitDepth};

    const std::int64_t canvasValues = rowValues_ * bands_.rows;
    const std::int64_t width = std::max(width_, 1);
    const std::int64_t colours = format_.colours;
    const std::int64_t rowBuffer = std::max(sources_.LargestRowBuffer(), RowBufferBytes(document_.bitDepth, width));
    const std::int64_t run = std::max<std::int64_t>(sources_.LargestRun(), 1);
    // Canvases, the slots' samples, coverage and further values, source colours, the scratch's three
    // interleaved rows and its blend and folded planes (an alpha plane more for a transparent start).
    const std::int64_t doubles = canvasValues * plan_.canvases + width * (kSlots + 2) + width * colours +
                                 3 * width * colours + width * (colours + 1) + width * colours;
    const std::int64_t perWorker = doubles * 8 + std::int64_t{plan_.canvases} * 8 +
                                   2 * kSlots * ((run + 7) / 8 * 8 + (rowBuffer + 7) / 8 * 8) + 2 * (rowBuffer + 8) +
                                   64;
    if (perWorker > kLargestSize) return kZelErr_NoMemory;
    workers = static_cast<int>(std::clamp<std::int64_t>(kWorkspaceBudget / perWorker, 1, workers));
    if (memory_.Obtain(document_.memoryBlocks, static_cast<std::int32_t>(perWorker * workers)) != kZelOk) {
        return kZelErr_NoMemory;
    }
    std::uint8_t* next = memory_.Bytes();
    auto take = [&next](std::int64_t bytes) {
        std::uint8_t* const taken = next;
        next += (bytes + 7) / 8 * 8;
        return taken;
    };
    auto doublesOf = [&take](std::int64_t count) { return reinterpret_cast<double*>(take(count * 8)); };
    for (int w = 0; w < workers; ++w) {
        Worker& worker = workers_[w];
        worker.index = w;
        worker.canvases = reinterpret_cast<double**>(take(std::int64_t{plan_.canvases} * 8));
        for (std::int32_t c = 0; c < plan_.canvases; ++c) worker.canvases[c] = doublesOf(canvasValues);
        for (int s = 0; s < kSlots; ++s) worker.samples[s] = doublesOf(width);
        for (SlotSet& set : worker.sets) {
            for (BandChannel& slot : set.slots) {
                std::uint8_t* const bytes = take(run);
                slot.Bind(bytes, take(rowBuffer));
            }
        }
        worker.colour = Planes{doublesOf(width * colours), width};
        worker.coverage = doublesOf(width);
        worker.values = doublesOf(width);
        worker.scratch.backdrop = doublesOf(width * colours);
        worker.scratch.source = doublesOf(width * colours);
        worker.scratch.blended = doublesOf(width * colours);
        worker.scratch.blend = Planes{doublesOf(width * (colours + 1)), width};
        worker.scratch.folded = Planes{doublesOf(width * colours), width};
        worker.dropped = take(rowBuffer);
        worker.output = take(rowBuffer);
    }
    return kZelOk;
}

ZelResult Compositor::StartZipStreams() noexcept {
    const std::int32_t count = sources_.ZipCount();
    if (count == 0) return kZelOk;
    const std::int64_t pieceBytes = ZipBandStreams::PieceBytesWithin(count, kZipPieceBudget);
    if (!zips_.Obtain(document_.memoryBlocks, count, pieceBytes, kZipRequests)) return kZelErr_NoMemory;
    for (std::int32_t c = 0; c < sources_.ChannelCount(); ++c) {
        const ChannelSource& channel = sources_.Channel(c);
        // A stream of empty rows is never read, as row by row.
        if (channel.zip >= 0 && channel.rows.rawBytes > 0 &&
            !zips_.Start(channel.zip, channel.rows.rowsAt, channel.rows.zipBytes)) {
            return kZelErr_NoMemory;
        }
    }
    return kZelOk;
}

void Compositor::Serve(int request) noexcept {
    if (request >= kZipRequests) {
        zips_.ReadPiece(request - kZipRequests);
        return;
    }
    SlotSet& set = workers_[request / 2].sets[request % 2];
    set.readResult = kZelOk;
    for (std::int32_t i = 0; i < set.asked && set.readResult == kZelOk; ++i) {
        BandChannel& slot = set.slots[set.askedSlots[i]];
        const ChannelRun& run = slot.Run();
        set.readResult = ReadRun(slot.Source()->rows, run.first, run.end, run.firstOffset, run.endOffset, slot.Bytes());
    }
}

bool Compositor::Inflate(Worker& worker, BandChannel& slot) noexcept {
    const ChannelSource& channel = *slot.Source();
    const ChannelRun& run = slot.Run();
    if (!zips_.AwaitRow(channel.zip, run.inflateFirst)) return false;
    const std::int32_t rawBytes = channel.rows.rawBytes;
    ZelResult result = kZelOk;
    for (std::int32_t row = run.inflateFirst; result == kZelOk && row < run.inflateEnd; ++row) {
        std::uint8_t* const out = row >= run.first && row < run.end
                                      ? slot.Bytes() + static_cast<std::int64_t>(row - run.first) * rawBytes
                                      : worker.dropped;
        result = zips_.Inflate(channel.zip, *pool_, out, rawBytes);
    }
    // The band that inflates the stream's last row checks its end, as a row-by-row read does.
    if (result == kZelOk && run.inflateEnd == channel.rows.rows && run.inflateFirst < run.inflateEnd) {
        result = zips_.Finish(channel.zip, *pool_);
    }
    zips_.PassOn(channel.zip, run.inflateEnd, result != kZelOk);
    if (result != kZelOk) Fail(result);
    return result == kZelOk;
}

bool Compositor::StepChannels(const CompositionStep& step, std::int32_t (&channels)[kSlots]) const noexcept {
    for (std::int32_t& channel : channels) channel = -1;
    const bool pixels = step.kind == StepKind::DrawLayer || step.kind == StepKind::ClipLayer ||
                        step.kind == StepKind::PushBase;
    const bool mask = !pixels && step.kind != StepKind::PopBase && step.kind != StepKind::PushTransparent &&
                      step.kind != StepKind::PushCopy;
    if (step.record >= 0 && (pixels || mask)) {
        const RecordSource& source = sources_.Of(step.record);
        if (pixels) {
            for (int c = 0; c < format_.colours; ++c) channels[c] = source.colour[c];
            channels[kAlphaSlot] = source.alpha;
        }
        channels[kMaskSlot] = source.mask.applies ? source.mask.channel : -1;
    }
    if (step.base >= 0) {
        const RecordSource& source = sources_.Of(step.base);
        channels[kBaseAlphaSlot] = source.alpha;
        channels[kBaseMaskSlot] = source.mask.applies ? source.mask.channel : -1;
    }
    for (const std::int32_t channel : channels) {
        if (channel >= 0) return true;
    }
    return false;
}

std::int32_t Compositor::NextReading(std::int32_t from) const noexcept {
    std::int32_t channels[kSlots];
    for (; from < plan_.count; ++from) {
        if (StepChannels(plan_.steps[from], channels)) return from;
    }
    return plan_.count;
}

void Compositor::Prepare(Worker& worker, SlotSet& set, std::int32_t band, const CompositionStep& step) noexcept {
    std::int32_t channels[kSlots];
    StepChannels(step, channels);
    set.asked = 0;
    set.ticket = -1;
    for (int s = 0; s < kSlots; ++s) {
        BandChannel& slot = set.slots[s];
        slot.Clear();
        if (channels[s] < 0) continue;
        const ChannelSource& channel = sources_.Channel(channels[s]);
        const ChannelRun run = RunOf(channel, bands_, band);
        if (run.inflateFirst == run.inflateEnd) continue;  // no rows of this band
        slot.Start(&channel, run, document_.bitDepth);
        if (channel.zip < 0) set.askedSlots[set.asked++] = s;
    }
    if (set.asked > 0) set.ticket = pool_->Post(2 * worker.index + static_cast<int>(&set - worker.sets));
}

bool Compositor::Complete(Worker& worker, SlotSet& set) noexcept {
    if (set.ticket >= 0) {
        pool_->AwaitServed(set.ticket);
        set.ticket = -1;
        if (set.readResult != kZelOk) Fail(set.readResult);
    }
    for (BandChannel& slot : set.slots) {
        if (slot.Source() != nullptr && slot.Source()->zip >= 0 && !Inflate(worker, slot)) return false;
    }
    return !Failed();
}

void Compositor::SourceColours(Worker& worker, std::int32_t y, std::int32_t x0, std::int32_t x1) noexcept {
    for (int c = 0; c < format_.colours; ++c) worker.slots[c].Samples(y, x0, x1, scale_, worker.colour[c]);
}

void Compositor::BaseFactor(Worker& worker, std::int32_t base, std::int32_t y, std::int32_t x0,
                            std::int32_t x1) noexcept {
    const LayerRecord& layer = document_.layers[base];
    const RecordSource& source = sources_.Of(base);
    const std::int32_t pixels = x1 - x0;
    const double opacity = layer.opacity / 255.0;
    if (IsAdjustment(layer)) {  // no shape: its mask and opacity
        MaskValues(source.mask, worker.slots[kBaseMaskSlot], y, x0, x1, scale_, worker.values);
        for (std::int32_t p = 0; p < pixels; ++p) worker.values[p] = worker.values[p] * opacity;
        return;
    }
    double* const shape = worker.samples[kBaseAlphaSlot];
    for (std::int32_t p = 0; p < pixels; ++p) shape[p] = 0;
    if (y >= layer.top && y < layer.bottom) {
        const std::int32_t from = std::max(x0, layer.left);
        const std::int32_t to = std::min(x1, layer.right);
        for (std::int32_t x = from; x < to; ++x) shape[x - x0] = 1;
        if (from < to && worker.slots[kBaseAlphaSlot].Covers(y)) {
            worker.slots[kBaseAlphaSlot].Samples(y, from, to, scale_, shape + (from - x0));
        }
    }
    MaskValues(source.mask, worker.slots[kBaseMaskSlot], y, x0, x1, scale_, worker.values);
    for (std::int32_t p = 0; p < pixels; ++p) worker.values[p] = shape[p] * worker.values[p] * opacity;
}

void Compositor::LayerCoverage(Worker& worker, const RecordSource& source, std::int32_t y, std::int32_t x0,
                               std::int32_t x1) noexcept {
    const std::int32_t pixels = x1 - x0;
    // Where a factor is missing it is 1, and leaving it out changes no bit.
    if (worker.slots[kAlphaSlot].Covers(y)) {
        worker.slots[kAlphaSlot].Samples(y, x0, x1, scale_, worker.coverage);
    } else {
        for (std::int32_t p = 0; p < pixels; ++p) worker.coverage[p] = 1;
    }
    if (source.mask.applies) {
        MaskValues(source.mask, worker.slots[kMaskSlot], y, x0, x1, scale_, worker.values);
        for (std::int32_t p = 0; p < pixels; ++p) worker.coverage[p] = worker.coverage[p] * worker.values[p];
    }
}

void Compositor::LimitByBase(Worker& worker, std::int32_t base, std::int32_t y, std::int32_t x0,
                             std::int32_t x1) noexcept {
    if (base < 0) return;
    BaseFactor(worker, base, y, x0, x1);
    for (std::int32_t p = 0; p < x1 - x0; ++p) worker.coverage[p] = worker.coverage[p] * worker.values[p];
}

void Compositor::WeighBlendIf(Worker& worker, const LayerRecord& layer, Planes source, Planes backdrop,
                              std::int32_t pixels) noexcept {
    const int colours = format_.colours;
    const int pairs = format_.model == ColourModel::Grey ? 1 : 1 + colours;
    for (std::int32_t p = 0; p < pixels; ++p) {
        double cs[4];
        double cb[4];
        for (int c = 0; c < colours; ++c) {
            cs[c] = source[c][p];
            cb[c] = backdrop[c][p];
        }
        double weight = 1;
        for (int pair = 0; pair < pairs && 2 * pair + 1 < layer.blendRangeCount; ++pair) {
            const std::uint8_t* const entries = layer.blendRanges + 8 * pair;
            const double vs = pair == 0 ? Lum(format_.model, cs) : cs[pair - 1];
            const double vb = pair == 0 ? Lum(format_.model, cb) : cb[pair - 1];
            weight = weight * RangeWeight(entries, vs * 255) * RangeWeight(entries + 4, vb * 255);
        }
        worker.coverage[p] = worker.coverage[p] * weight;
    }
}

void Compositor::DrawLayer(Worker& worker, std::int32_t band, const CompositionStep& step) noexcept {
    const LayerRecord& layer = document_.layers[step.record];
    const RecordSource& source = sources_.Of(step.record);
    const std::int32_t first = bands_.First(band);
    const std::int32_t x0 = std::max(layer.left, 0);
    const std::int32_t x1 = std::min(layer.right, width_);
    if (x0 >= x1) return;
    const std::int32_t target = worker.depth - 1;
    const bool alphaKept = step.kind == StepKind::ClipLayer;
    const Drawing drawing{step.mode, layer.opacity / 255.0, layer.fill / 255.0, true};
    for (std::int32_t y = std::max(first, layer.top); y < std::min(bands_.End(band), layer.bottom); ++y) {
        const std::int32_t row = y - first;
        SourceColours(worker, y, x0, x1);
        LayerCoverage(worker, source, y, x0, x1);
        const Planes canvas = CanvasRow(worker, target, row).From(x0);
        if (step.start != kNoKnockout) {
            const Planes start = step.start == kTransparentStart ? Planes{} : CanvasRow(worker, step.start, row).From(x0);
            DrawKnockout(format_, drawing, worker.colour, worker.coverage,
                         step.start == kTransparentStart ? nullptr : &start, canvas, x1 - x0, worker.scratch);
            continue;
        }
        if (source.blendIf) WeighBlendIf(worker, layer, worker.colour, canvas, x1 - x0);
        LimitByBase(worker, step.base, y, x0, x1);
        if (alphaKept) {
            DrawAlphaKept(format_, drawing, worker.colour, worker.coverage, canvas, x1 - x0, worker.scratch);
        } else {
            DrawOnto(format_, drawing, worker.colour, worker.coverage, canvas, x1 - x0, worker.scratch);
        }
    }
}

// Cs = f(Cb) of the top canvas's own colour, drawn back onto it with its alpha kept, within the layer's mask
// (and what limits it when clipped), opacity and fill.
void Compositor::DrawAdjustment(Worker& worker, std::int32_t band, const CompositionStep& step,
                                const AdjustmentFunction& function) noexcept {
    const LayerRecord& layer = document_.layers[step.record];
    const RecordSource& source = sources_.Of(step.record);
    const Drawing drawing{step.mode, layer.opacity / 255.0, layer.fill / 255.0, false};
    const bool normal = step.mode == BlendMode::Normal || step.mode == BlendMode::PassThrough;
    const std::int32_t first = bands_.First(band);
    for (std::int32_t y = first; y < bands_.End(band); ++y) {
        const Planes canvas = CanvasRow(worker, worker.depth - 1, y - first);
        MaskValues(source.mask, worker.slots[kMaskSlot], y, 0, width_, scale_, worker.coverage);
        LimitByBase(worker, step.base, y, 0, width_);
        if (normal) {
            DrawAdjustedNormal(format_, drawing, function, worker.coverage, canvas, width_);
            continue;
        }
        AdjustedColour(format_, function, canvas, worker.colour, width_);
        DrawAlphaKept(format_, drawing, worker.colour, worker.coverage, canvas, width_, worker.scratch);
    }
}

void Compositor::PushBase(Worker& worker, std::int32_t band, const CompositionStep& step) noexcept {
    const std::int32_t canvasIndex = worker.depth++;
    double* const canvas = worker.canvases[canvasIndex];
    const std::int32_t first = bands_.First(band);
    const std::int32_t rows = bands_.End(band) - first;
    std::memset(canvas, 0, static_cast<std::size_t>(rowValues_ * rows) * sizeof(double));
    const LayerRecord& layer = document_.layers[step.record];
    const RecordSource& source = sources_.Of(step.record);
    const std::int32_t x0 = std::max(layer.left, 0);
    const std::int32_t x1 = std::min(layer.right, width_);
    if (x0 >= x1) return;
    const double fill = layer.fill / 255.0;
    const int colours = format_.colours;
    for (std::int32_t y = std::max(first, layer.top); y < std::min(bands_.End(band), layer.bottom); ++y) {
        SourceColours(worker, y, x0, x1);
        LayerCoverage(worker, source, y, x0, x1);
        const Planes row = CanvasRow(worker, canvasIndex, y - first).From(x0);
        for (std::int32_t p = 0; p < x1 - x0; ++p) {
            for (int c = 0; c < colours; ++c) row[c][p] = worker.colour[c][p];
            row[colours][p] = format_.Round(worker.coverage[p] * fill);
        }
    }
}

template <class Apply>
void Compositor::EachMaskRow(const Worker& worker, std::int32_t band, std::int32_t record, Apply apply) noexcept {
    const std::int32_t first = bands_.First(band);
    static const MaskSource kNoMask{};
    const MaskSource& mask = record >= 0 ? sources_.Of(record).mask : kNoMask;
    for (std::int32_t y = first; y < bands_.End(band); ++y) {
        MaskValues(mask, worker.slots[kMaskSlot], y, 0, width_, scale_, worker.values);
        apply(y - first, worker.values);
    }
}

// The top canvas drawn onto the one below: a group (coverage its alpha x its mask, times a base's factor
// when clipped to a layer with "Lclb" 0), a clipped group onto its clipping canvas (alpha kept), or a
// clipping canvas onto its backdrop (its alpha, with the base layer's blend-if).
void Compositor::PopCanvas(Worker& worker, std::int32_t band, const CompositionStep& step) noexcept {
    const std::int32_t top = worker.depth - 1;
    const std::int32_t below = worker.depth - 2;
    const LayerRecord* const record = step.record >= 0 ? &document_.layers[step.record] : nullptr;
    const double opacity = record != nullptr && (step.factors & kOpacityFactor) != 0 ? record->opacity / 255.0 : 1;
    const double fill = record != nullptr && (step.factors & kFillFactor) != 0 ? record->fill / 255.0 : 1;
    const Drawing drawing{step.mode, opacity, fill, false};
    const bool alphaKept = step.kind == StepKind::PopClippedGroup;
    const bool masked = step.kind != StepKind::PopBase;
    const bool blendIf = step.kind == StepKind::PopBase && record != nullptr && sources_.Of(step.record).blendIf;
    const int colours = format_.colours;
    const std::int32_t first = bands_.First(band);
    auto draw = [&](std::int32_t row, const double* mask) {
        const Planes source = CanvasRow(worker, top, row);
        const Planes backdrop = CanvasRow(worker, below, row);
        const double* const alpha = source[colours];
        for (std::int32_t p = 0; p < width_; ++p) worker.coverage[p] = mask != nullptr ? alpha[p] * mask[p] : alpha[p];
        LimitByBase(worker, step.base, first + row, 0, width_);
        if (blendIf) WeighBlendIf(worker, *record, source, backdrop, width_);
        if (alphaKept) {
            DrawAlphaKept(format_, drawing, source, worker.coverage, backdrop, width_, worker.scratch);
        } else {
            DrawOnto(format_, drawing, source, worker.coverage, backdrop, width_, worker.scratch);
        }
    };
    if (masked) {
        static const MaskSource kNoMask{};
        const MaskSource& mask = step.record >= 0 ? sources_.Of(step.record).mask : kNoMask;
        double* const values = worker.samples[kMaskSlot];
        for (std::int32_t y = first; y < bands_.End(band); ++y) {
            MaskValues(mask, worker.slots[kMaskSlot], y, 0, width_, scale_, values);
            draw(y - first, values);
        }
    } else {
        for (std::int32_t y = first; y < bands_.End(band); ++y) draw(y - first, nullptr);
    }
    --worker.depth;
}

// The end of a pass-through group: the composite after it eased toward the one before by k = opacity x
// mask; a pass-through base keeps both; and a pass-through base's clipping canvas from them.
void Compositor::PassThrough(Worker& worker, std::int32_t band, const CompositionStep& step) noexcept {
    const double opacity = step.record >= 0 ? document_.layers[step.record].opacity / 255.0 : 1;
    const std::int32_t depth = worker.depth;
    if (step.kind == StepKind::PassThroughBase) {
        EachMaskRow(worker, band, step.record, [&](std::int32_t row, double* mask) {
            const double* const isolated = CanvasRow(worker, depth - 1, row)[format_.colours];
            for (std::int32_t p = 0; p < width_; ++p) mask[p] = isolated[p] * mask[p] * opacity;
            PassThroughColour(format_, CanvasRow(worker, depth - 3, row), CanvasRow(worker, depth - 2, row), mask, width_);
        });
        --worker.depth;
        return;
    }
    EachMaskRow(worker, band, step.record, [&](std::int32_t row, double* mask) {
        for (std::int32_t p = 0; p < width_; ++p) mask[p] = opacity * mask[p];
        Ease(format_, CanvasRow(worker, depth - 2, row), CanvasRow(worker, depth - 1, row), mask, width_);
    });
    if (step.kind == StepKind::PopPassThrough) {
        std::swap(worker.canvases[depth - 2], worker.canvases[depth - 1]);
        --worker.depth;
    }
}

void Compositor::Execute(Worker& worker, std::int32_t band, const CompositionStep& step) noexcept {
    const std::int32_t rows = bands_.End(band) - bands_.First(band);
    const std::size_t bytes = static_cast<std::size_t>(rowValues_ * rows) * sizeof(double);
    switch (step.kind) {
        case StepKind::DrawLayer:
        case StepKind::ClipLayer: DrawLayer(worker, band, step); break;
        case StepKind::DrawAdjustment:
            DrawAdjustment(worker, band, step, sources_.Function(sources_.Of(step.record).adjustment));
            break;
        case StepKind::PushTransparent:
            std::memset(worker.canvases[worker.depth++], 0, bytes);
            break;
        case StepKind::PushCopy:
            std::memcpy(worker.canvases[worker.depth], worker.canvases[worker.depth - 1], bytes);
            ++worker.depth;
            break;
        case StepKind::PopGroup:
        case StepKind::PopClippedGroup:
        case StepKind::PopBase: PopCanvas(worker, band, step); break;
        case StepKind::PopPassThrough:
        case StepKind::EasePassThrough:
        case StepKind::PassThroughBase: PassThrough(worker, band, step); break;
        case StepKind::PushBase: PushBase(worker, band, step); break;
        case StepKind::MaskBase:
            EachMaskRow(worker, band, step.record, [&](std::int32_t row, const double* mask) {
                double* const alpha = CanvasRow(worker, worker.depth - 1, row)[format_.colours];
                for (std::int32_t p = 0; p < width_; ++p) alpha[p] = format_.Round(alpha[p] * mask[p]);
            });
            break;
    }
}

// The composed channels of the band's rows as the stored composite holds them, placed as it is placed.
void Compositor::Output(Worker& worker, std::int32_t band) noexcept {
    const std::int32_t first = bands_.First(band);
    const std::int32_t rows = bands_.End(band) - first;
    DeliveredLayout bandLayout = layout_;
    bandLayout.rows = rows;
    PixelFrame frame = frame_;
    frame.block = frame_.block + static_cast<std::size_t>(first) * static_cast<std::size_t>(layout_.rowBytes);
    frame.rows = rows;
    RowClearing clearing(bandLayout, frame.block);
    frame.clearing = &clearing;
    const int colours = format_.colours;
    for (std::int32_t channel = 0; channel < composed_; ++channel) {
        const SampleTarget target = ColorChannelTarget(layout_, channel);
        if (target.placement == Placement::Skip) continue;
        for (std::int32_t row = 0; row < rows; ++row) {
            const Planes pixels = CanvasRow(worker, 0, row);
            const double* const alphas = pixels[colours];
            const bool matted = channel < colours && !alphaDelivered_;
            ComposedSamples({pixels[std::min(channel, colours)], matted ? alphas : nullptr, width_, document_.bitDepth,
                             format_.top},
                            worker.output);
            ExpandRow(document_, worker.output, width_, target.amounts);
            PlaceChannelRow(frame, target, row, worker.output, width_, 0);
        }
    }
    clearing.Finish();
}

// The steps in order, each step's channels fetched while the one before it is worked out.
void Compositor::Run(std::int32_t band, int worker) noexcept {
    Worker& w = workers_[worker];
    if (Failed()) return;
    const std::int32_t rows = bands_.End(band) - bands_.First(band);
    std::memset(w.canvases[0], 0, static_cast<std::size_t>(rowValues_ * rows) * sizeof(double));
    w.depth = 1;
    int current = 0;
    // Steps before the first that reads take no channel, but name their slots all the same.
    w.slots = w.sets[current].slots;
    std::int32_t reading = NextReading(0);
    if (reading < plan_.count) Prepare(w, w.sets[current], band, plan_.steps[reading]);
    std::int32_t chain = 0;
    for (std::int32_t s = 0; s < plan_.count && !Failed(); ++s) {
        if (chain < chains_.Count() && chains_[chain].first == s) {
            // Its steps read no channels.
            DrawAdjustment(w, band, plan_.steps[s], chains_[chain].function);
            s += chains_[chain++].steps - 1;
            continue;
        }
        if (s == reading) {
            if (!Complete(w, w.sets[current])) break;
            w.slots = w.sets[current].slots;
            reading = NextReading(s + 1);
            if (reading < plan_.count) Prepare(w, w.sets[1 - current], band, plan_.steps[reading]);
            current = 1 - current;
        }
        Execute(w, band, plan_.steps[s]);
    }
    // A read still out writes into this worker's slots, which the next band uses.
    for (SlotSet& set : w.sets) {
        if (set.ticket >= 0) pool_->AwaitServed(set.ticket);
        set.ticket = -1;
    }
    if (!Failed()) Output(w, band);
}

ZelResult Compositor::Compose() noexcept {
    width_ = document_.columnCount;
    if (width_ <= 0 || document_.rowCount <= 0) return kZelOk;
    const ColourModel model = DocumentColourModel(document_);
    format_ = RowFormat{model, ColourChannels(model), document_.bitDepth == 8 ? 255.0 : 65535.0, nullptr};
    rowValues_ = std::int64_t{width_} * (format_.colours + 1);
    composed_ = ComposedChannels(document_);
    alphaDelivered_ = composed_ > format_.colours &&
                      ColorChannelTarget(layout_, format_.colours).placement != Placement::Skip;

    ZelResult result = PlanComposition(document_, &plan_);
    if (result != kZelOk) return result;
    const std::int64_t pixels = std::int64_t{width_} * document_.rowCount;
    int workers = pixels >= kSmallestThreadedImage ? UsableProcessors() : 1;
    ChooseBands(workers);
    workers = std::min<std::int32_t>(workers, bands_.count);
    result = sources_.Locate(document_, plan_, bands_);
    if (result == kZelOk) result = chains_.Build(document_, plan_, sources_);
    if (result == kZelOk) result = ObtainMemory(workers);
    if (result == kZelOk) result = StartZipStreams();
    if (result != kZelOk) return result;
    {
        WorkerPool pool(*this, workers > 1 ? workers : 0, workers + 2);
        pool_ = &pool;
        for (std::int32_t band = 0; band < bands_.count && !Failed(); ++band) {
            pool.AwaitSlot(band);
            pool.Hand(band);
        }
    }  // every band handed in is done and every worker joined here
    return result_.load();
}

}  // namespace

bool CanCompose(const DocumentState& document) noexcept {
    const std::int32_t mode = document.colorMode;
    return (mode == kColorModeGreyscale || mode == kColorModeDuotone || mode == kColorModeRGB ||
            mode == kColorModeCMYK) &&
           (document.bitDepth == 8 || document.bitDepth == 16 || document.bitDepth == 32);
}

std::int32_t ComposedChannels(const DocumentState& document) noexcept {
    const std::int32_t colours = ColourChannels(DocumentColourModel(document));
    const std::int32_t withAlpha = colours + (document.negativeLayerCount != 0 ? 1 : 0);
    return std::min<std::int32_t>(withAlpha, std::max<std::int32_t>(document.channelCount, 0));
}

ZelResult ComposeLayers(DocumentState& document, const DeliveredLayout& layout, const PixelFrame& frame) noexcept {
    Compositor compositor(document, layout, frame);
    return compositor.Compose();
}

}  // namespace imbrel
