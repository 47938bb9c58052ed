// The import benchmarks: each case's delivered MB/s and its time as a multiple of memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_documents.h"
#include "bench/discarding_sink.h"
#include "bench/import_session.h"
#include "bench/memcpy_reference.h"
#include "hostapp/heap_reuse.h"
#include "tests/common/processor_pinning.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The two figures of the table: `seconds` is the case's time over all iterations, `memcpySeconds`
// the time of copying `bytes` as many times.
void Report(benchmark::State& state, std::int64_t bytes, double seconds, double memcpySeconds) {
    const auto iterations = static_cast<double>(state.iterations());
    if (iterations == 0 || seconds <= 0 || memcpySeconds <= 0) return;
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["MB/s"] = static_cast<double>(bytes) * iterations / seconds / 1e6;
    state.counters["x_memcpy"] = seconds / memcpySeconds;
}

// Against the memcpy time measured once for `bytes`.
void ReportAgainstMedianMemcpy(benchmark::State& state, std::int64_t bytes, double seconds) {
    Report(state, bytes, seconds, MemcpySeconds(bytes) * static_cast<double>(state.iterations()));
}

struct ImportCase {
    std::string name;
    std::function<docwriter::Bytes()> document;
    std::optional<std::int32_t> targetKind;  // what the sink asks for in BeginImage
    std::optional<std::int32_t> layer;       // the selected layer; the composite image when none
};

// How an import runs: into blocks of the host's warm heap or of fresh pages, on every processor or
// on one.
struct Conditions {
    bool freshBlocks;
    bool oneProcessor;
};

// Each import is followed by a memcpy of the bytes it delivered, into memory of the same kind, so
// that the ratio compares the two under the same load of a shared machine, however it changes
// during the run.
void ImportInto(benchmark::State& state, const ImportCase& c, Conditions conditions) {
    std::optional<OnOneProcessor> pinned;
    if (conditions.oneProcessor) pinned.emplace();
    ImportSession session;
    session.Host().SetFreshBlocks(conditions.freshBlocks);
    DiscardingSink sink(session.Host());
    sink.targetKind = c.targetKind;
    if (session.SetDocument(c.document()) != 0 || (c.layer && session.SelectLayer(*c.layer) != 0) ||
        session.Import(sink) != 0 || sink.bytesReceived == 0) {
        state.SkipWithError("the document cannot be imported");
        return;
    }
    const std::int64_t delivered = sink.bytesReceived;
    MemcpyReference reference(delivered, conditions.freshBlocks);
    double importSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (session.Import(sink) != 0) {
            state.SkipWithError("an import failed");
            return;
        }
        const double seconds = SecondsSince(start);
        state.SetIterationTime(seconds);
        importSeconds += seconds;
        copySeconds += reference.CopySeconds();
    }
    Report(state, delivered, importSeconds, copySeconds);
}

// Runs `measured` and then `against` in every iteration, the first timed as the case: the mean time of
// each in ms and their ratio as counters `againstName` and `ratioName`. Either failing ends the case.
void Paired(benchmark::State& state, const std::function<bool()>& measured, const std::function<bool()>& against,
            const char* againstName, const char* ratioName) {
    double measuredSeconds = 0;
    double againstSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (!measured()) {
            state.SkipWithError("the measured import failed");
            return;
        }
        const double seconds = SecondsSince(start);
        start = Clock::now();
        if (!against()) {
            state.SkipWithError("the import it is measured against failed");
            return;
        }
        againstSeconds += SecondsSince(start);
        measuredSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters[againstName] = againstSeconds / iterations * 1e3;
    state.counters[ratioName] = measuredSeconds / againstSeconds;
}

// The composite made from a stack of layers against importing each of its layers with transparency once,
// both in every iteration: the ratio of the two, and each one's time.
void ComposeAgainstLayers(benchmark::State& state, std::int32_t layers, bool oneProcessor) {
    std::optional<OnOneProcessor> pinned;
    if (oneProcessor) pinned.emplace();
    ImportSession session;
    DiscardingSink sink(session.Host());
    if (session.SetDocument(StackedLayers(layers)) != 0 || session.Import(sink) != 0 || sink.bytesReceived == 0) {
        state.SkipWithError("the document cannot be composed");
        return;
    }
    const auto composite = [&] { return session.SelectComposite() == 0 && session.Import(sink) == 0; };
    const auto eachLayer = [&] {
        for (std::int32_t k = 1; k <= layers; ++k) {
            if (session.SelectLayer(k) != 0 || session.Import(sink) != 0) return false;
        }
        return true;
    };
    Paired(state, composite, eachLayer, "layers_ms", "x_layers");
}

// The composite of a stack with adjustment layers over it against the composite of the same stack
// without them: what drawing the adjustments costs.
void AdjustmentsAgainstStack(benchmark::State& state, std::int32_t layers, bool oneProcessor) {
    std::optional<OnOneProcessor> pinned;
    if (oneProcessor) pinned.emplace();
    ImportSession adjusted;
    ImportSession plain;
    DiscardingSink adjustedSink(adjusted.Host());
    DiscardingSink plainSink(plain.Host());
    if (adjusted.SetDocument(AdjustedLayers(layers)) != 0 || plain.SetDocument(StackedLayers(layers)) != 0) {
        state.SkipWithError("the documents cannot be opened");
        return;
    }
    Paired(
        state, [&] { return adjusted.SelectComposite() == 0 && adjusted.Import(adjustedSink) == 0; },
        [&] { return plain.SelectComposite() == 0 && plain.Import(plainSink) == 0; }, "plain_ms", "x_plain");
}

// Parsing the head of a document of many layers and building every layer's dictionary. The host
// keeps every bag it made, so it is started afresh now and then, outside the clock.
void ParseHead(benchmark::State& state, std::int32_t layers) {
    constexpr int kImportsPerHost = 64;
    const docwriter::Bytes document = ManySmallLayers(layers);
    std::optional<ImportSession> session;
    double timed = 0;
    int sinceRestart = kImportsPerHost;
    for (auto _ : state) {
        if (sinceRestart == kImportsPerHost) {
            state.PauseTiming();
            session.reset();
            session.emplace();
            sinceRestart = 0;
            if (session->SetDocument(document) != 0) {
                state.SkipWithError("the document cannot be read");
                return;
            }
            state.ResumeTiming();
        }
        const Clock::time_point start = Clock::now();
        if (session->SetStorageAgain() != 0 || session->ReadLayerDictionaries() != 0) {
            state.SkipWithError("the head cannot be read");
            return;
        }
        timed += SecondsSince(start);
        ++sinceRestart;
    }
    ReportAgainstMedianMemcpy(state, static_cast<std::int64_t>(document.size()), timed);
}

void Memcpy(benchmark::State& state, std::int64_t bytes) {
    std::vector<unsigned char> from(static_cast<std::size_t>(bytes), 0x5A);
    std::vector<unsigned char> to(static_cast<std::size_t>(bytes), 0);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    ReportAgainstMedianMemcpy(state, bytes, SecondsSince(start));
}

void RegisterAll() {
    constexpr std::int64_t kPixels = std::int64_t{kColumns} * kRows;
    const std::vector<ImportCase> cases = {
        {"rgb8_raw", [] { return RgbComposite(Content::Photo, docwriter::Raw); }, {}, {}},
        {"rgb8_packed_photo", [] { return RgbComposite(Content::Photo, docwriter::Packed); }, {}, {}},
        {"rgb8_packed_flat", [] { return RgbComposite(Content::Flat, docwriter::Packed); }, {}, {}},
        {"grey8_packed", GreyPacked, {}, {}},
        {"cmyk5_to_rgb", CmykFiveChannels, kPixelKindRGB, {}},
        {"rgb16_to_rgb8", Rgb16Composite, kPixelKindRGB, {}},
        {"lab8_packed_photo", LabComposite, {}, {}},
        {"layer_masked", MaskedLayer, {}, 0},
        {"layer16_zip_predicted", Rgb16ZipLayer, {}, 0},
    };
    const struct {
        const char* prefix;
        const char* suffix;
        Conditions conditions;
    } variants[] = {
        {"import/", "", {false, false}},
        {"import/", "/1cpu", {false, true}},
        {"fresh/", "", {true, false}},
        {"fresh/", "/1cpu", {true, true}},
    };
    for (const auto& variant : variants) {
        for (const ImportCase& c : cases) {
            benchmark::RegisterBenchmark((variant.prefix + c.name + variant.suffix).c_str(), ImportInto, c,
                                         variant.conditions)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const bool oneProcessor : {false, true}) {
        benchmark::RegisterBenchmark(oneProcessor ? "compose/8_layers/1cpu" : "compose/8_layers", ComposeAgainstLayers, 8,
                                     oneProcessor)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        // Four pixel layers: the opaque one and three over it.
        benchmark::RegisterBenchmark(oneProcessor ? "compose/4_adjustments/1cpu" : "compose/4_adjustments",
                                     AdjustmentsAgainstStack, 3, oneProcessor)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("head/500_layers", ParseHead, 500)->Unit(benchmark::kMillisecond);
    for (const std::int64_t bytes : {kPixels, 3 * kPixels, std::int64_t{3000} * 2000 * 4, 8 * kPixels}) {
        benchmark::RegisterBenchmark(("memcpy/" + std::to_string(bytes)).c_str(), Memcpy, bytes)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    // A long-running host keeps its heap: blocks of an image's size come from memory already
    // mapped instead of fresh pages faulted in on every import, unless a case asks for fresh ones.
    hostapp::KeepFreedBlocksInHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
