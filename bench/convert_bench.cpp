// `imbrel convert` of the 4000 x 3000 photo-like document end to end, from the file to the PNG
// file: the tool's writer at each level on every core and on one, against libpng's writer (what the
// tool used before) in the same iteration, so that the ratio holds under the load of the moment.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/bench_documents.h"
#include "hostapp/heap_reuse.h"
#include "hostapp/tool/conversion.h"
#include "hostapp/tool/delivered_png.h"
#include "hostapp/tool/output_file.h"
#include "tests/support/bytes.h"
#include "tests/tool/libpng_writer.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using imbrel_tool::TargetChoice;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The document and the PNG files in a folder of their own, removed at the end.
class Scratch {
public:
    Scratch() : folder_(std::filesystem::temp_directory_path() / ("imbrel-convert-bench-" + std::to_string(Clock::now().time_since_epoch().count()))) {
        std::filesystem::create_directories(folder_);
        docwriter::WriteFile(Document(), RgbComposite(Content::Photo, docwriter::Packed));
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string Document() const { return (folder_ / "photo.imb").string(); }
    std::string Png(const std::string& name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

// What `imbrel convert` did before: the same import and pixels, libpng with its defaults.
void ConvertWithLibpng(imbrel_tool::OpenedDocument& document, const std::string& target) {
    const std::int32_t kind = imbrel_tool::TargetKindFor(TargetChoice::Native, document.Announce(std::nullopt));
    const hostapp::PngImage png = imbrel_tool::DeliveredPng(document.Import(std::nullopt, kind));
    imbrel_tool::WriteOutputFile(target, EncodePngWithLibpng(png), true);
}

void Convert(benchmark::State& state, const Scratch* scratch, hostapp::PngCompression compression) {
    imbrel_tool::ToolHost host;
    imbrel_tool::OpenedDocument document(host, scratch->Document());
    const std::string before = scratch->Png("libpng.png");
    const std::string now = scratch->Png("tool.png");
    double beforeSeconds = 0;
    double nowSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        ConvertWithLibpng(document, before);
        beforeSeconds += SecondsSince(start);
        const Clock::time_point middle = Clock::now();
        std::ostringstream line;
        imbrel_tool::ConvertToFile(document, std::nullopt, TargetChoice::Native, now, true, compression, line);
        const double seconds = SecondsSince(middle);
        state.SetIterationTime(seconds);
        nowSeconds += seconds;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const auto nowBytes = static_cast<double>(std::filesystem::file_size(now));
    state.counters["libpng_ms"] = beforeSeconds / iterations * 1e3;
    state.counters["x_faster"] = beforeSeconds / nowSeconds;
    state.counters["MB"] = nowBytes / 1e6;
    state.counters["x_size"] = nowBytes / static_cast<double>(std::filesystem::file_size(before));
}

void RegisterAll(const Scratch& scratch) {
    const struct {
        const char* name;
        int level;
    } levels[] = {{"default", hostapp::kPngLevelDefault}, {"fast", hostapp::kPngLevelFast}, {"small", hostapp::kPngLevelSmall}};
    const struct {
        const char* name;
        unsigned workers;
    } cores[] = {{"all_cores", 0}, {"one_core", 1}};
    for (const auto& level : levels) {
        for (const auto& core : cores) {
            const std::string name = std::string("convert/") + level.name + "/" + core.name;
            benchmark::RegisterBenchmark(name.c_str(), Convert, &scratch, hostapp::PngCompression{level.level, core.workers})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    // The heap as the tool's main sets it up: image blocks reused, not mapped afresh each time.
    hostapp::KeepFreedBlocksInHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bench::Scratch scratch;
    bench::RegisterAll(scratch);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
