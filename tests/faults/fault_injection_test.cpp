// Refusing every host call of a scenario in turn: each run fails with a result code or ends as the
// run without refusals did, and leaves nothing behind in the host or the module.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "hostapp/host.h"
#include "hostapp/pixel_sinks.h"
#include "hostapp/plugin_module.h"
#include "tests/common/param_name.h"
#include "tests/support/adjustment_blocks.h"
#include "tests/support/document_writer.h"

namespace {

using docwriter::Bytes;
using docwriter::Plane;

// What a run showed: its result and the facts a host could see afterwards, by name.
struct Observation {
    ZelResult result = 0;
    std::map<std::string, Bytes> facts;
};

template <class Value>
Bytes BytesOf(const Value& value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    return Bytes(bytes, bytes + sizeof value);
}

// One run of a scenario: a fresh host, the document in a storage, the reader made by the module.
class ScenarioRun {
public:
    // The storage and the selection are the test's own, made before any call is refused.
    ScenarioRun(const hostapp::PluginModule& module, const Bytes& document, std::optional<std::int32_t> layer)
        : module_(module) {
        owner_ = host.NewInstance();
        storage_ = host.NewMemoryStorage(document);
        if (layer) {
            selection_ = host.NewBag();
            selection_->PutValue(kZelValueInt32, &*layer, sizeof *layer, "kZelSelectorKey_layerIndex");
        }
    }

    ~ScenarioRun() { Finish(); }

    // The reader, or none when the host refused its memory (the run's result then says so).
    IZelReader* Reader(Observation& seen) {
        void* object = nullptr;
        seen.result = module_.CreateInterface(owner_, zel_id::kReader, &object);
        reader_ = static_cast<IZelReader*>(object);
        return seen.result == 0 ? reader_ : nullptr;
    }

    // Gives the reader, the storage and the selection back, as a host does when it is done.
    void Finish() {
        if (reader_ != nullptr) reader_->Release();
        if (storage_ != nullptr) storage_->Release();
        if (selection_ != nullptr) selection_->Release();
        reader_ = nullptr;
        storage_ = nullptr;
        selection_ = nullptr;
    }

    IZelUnknown* Storage() const { return storage_; }
    IZelPropertyBag* Selection() const { return selection_; }

    hostapp::Host host;

private:
    const hostapp::PluginModule& module_;
    hostapp::HostInstance* owner_ = nullptr;
    IZelUnknown* storage_ = nullptr;
    hostapp::PropertyBag* selection_ = nullptr;
    IZelReader* reader_ = nullptr;
};

struct Scenario {
    const char* name;
    Bytes document;
    std::optional<std::int32_t> layer;  // the layer selected for an import; none for the composite
    // Facts a refused call may leave out of a successful run: values whose puts are not examined.
    std::set<std::string> optional;
    std::function<void(ScenarioRun&, Observation&)> body;
};

// Failure messages name the scenario instead of dumping its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

void CollectImage(const hostapp::CollectingSink& sink, Observation& seen) {
    const hostapp::CollectedImage& image = sink.Image();
    seen.facts["description"] = BytesOf(image.pixels);
    seen.facts["pixels"] = image.bytes;
    seen.facts["rows received"] = BytesOf(image.rowsReceived);
    seen.facts["ended"] = BytesOf(image.ended);
}

// SetStorage, the run's selection if it has one, then the import with the sink asking for
// `targetKind` (none: the offered kind).
void Import(ScenarioRun& run, Observation& seen, std::optional<std::int32_t> targetKind) {
    IZelReader* reader = run.Reader(seen);
    if (reader == nullptr) return;
    if ((seen.result = reader->SetStorage(run.Storage())) != 0) return;
    if (run.Selection() != nullptr && (seen.result = reader->SelectLayer(run.Selection())) != 0) return;
    hostapp::CollectingSink sink(run.host);
    sink.targetKind = targetKind;
    seen.result = reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink);
    CollectImage(sink, seen);
    sink.Release();
}

Plane Samples(std::size_t count, unsigned seed, unsigned modulo = 256) {
    Bytes samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::uint8_t>((i * 53 + seed * 17) % modulo);
    return Plane(samples);
}

Bytes IndexedDocument() {
    docwriter::Document doc = docwriter::Indexed(6, 4);
    Bytes red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<std::uint8_t>(i);
        green[i] = static_cast<std::uint8_t>(255 - i);
        blue[i] = static_cast<std::uint8_t>(i / 2);
    }
    doc.colorTable(red, green, blue).resolution(96.0).guide(640, 0);
    doc.composite.planes = {Samples(24, 1)};
    doc.composite.compression = docwriter::Packed;
    doc.addLayer({0, 0, 2, 3}).name("Only").channel(0, Samples(6, 2));
    return doc.bytes();
}

// An RGB document whose second layer has transparency and a relative user mask reaching past it.
Bytes MaskedDocument(std::uint16_t version = 1) {
    docwriter::Document doc = docwriter::Rgb8(6, 5);
    doc.version(version);
    doc.composite.planes = {Samples(30, 1), Samples(30, 2), Samples(30, 3)};
    doc.addLayer({0, 0, 2, 2}).name("Under").channel(0, Samples(4, 4)).channel(1, Samples(4, 5)).channel(2, Samples(4, 6));
    docwriter::Layer& masked = doc.addLayer({1, 1, 4, 5}).name("Masked").opacity(128);
    masked.channel(docwriter::Transparency, Samples(12, 7), docwriter::Packed);
    for (std::int16_t c = 0; c < 3; ++c) masked.channel(c, Samples(12, 8 + c), docwriter::Packed);
    masked.userMask({-1, 1, 2, 6}, Samples(15, 11), docwriter::Packed).relative().defaultColor(200);
    masked.blendingRanges(Bytes(8, 0x7F));
    return doc.bytes();
}

// A 16-bit RGB document whose layers are in its layer block; layer 0 has zip channels, some with
// prediction, and a zip user mask.
Bytes ZipLayerDocument(std::uint16_t version = 1) {
    docwriter::Document doc = docwriter::Rgb16(6, 5);
    doc.version(version);
    doc.layersInBlock("Ly16");
    docwriter::Layer& layer = doc.addLayer({1, 0, 4, 5}).name("Zip");
    layer.channel(docwriter::Transparency, Samples(15, 1), docwriter::ZipPredicted);
    for (std::int16_t c = 0; c < 3; ++c) {
        layer.channel(c, Samples(15, 2 + c), c == 1 ? docwriter::Zip : docwriter::ZipPredicted);
    }
    layer.userMask({0, 1, 3, 4}, Samples(9, 6), docwriter::Zip).defaultColor(90);
    return doc.bytes();
}

// A 16-bit RGB composite whose colour is matted with white over its alpha, with a negated layer count.
Bytes MattedDocument() {
    docwriter::Document doc = docwriter::Rgb16(5, 3);
    doc.addLayer({0, 0, 1, 1}).channel(0, Samples(1, 9));
    doc.mattedComposite({Samples(15, 1), Samples(15, 2), Samples(15, 3)}, Samples(15, 4));
    doc.composite.compression = docwriter::Packed;
    return doc.bytes();
}

// A 16-bit Lab document whose layer, with transparency and an inverted user mask, is in its layer
// block: its colours are staged whole in a block of their own.
Bytes LabLayerDocument() {
    docwriter::Document doc = docwriter::Lab(6, 5, 16);
    doc.layersInBlock("Ly16");
    docwriter::Layer& layer = doc.addLayer({1, 0, 4, 5}).name("Lab");
    layer.channel(docwriter::Transparency, Samples(15, 1), docwriter::Packed);
    for (std::int16_t c = 0; c < 3; ++c) layer.channel(c, Samples(15, 2 + c), docwriter::Packed);
    layer.userMask({0, 1, 3, 4}, Samples(9, 6), docwriter::Packed).inverted();
    return doc.bytes();
}

Bytes CmykDocument() {
    docwriter::Document doc = docwriter::Cmyk8(5, 3);
    doc.composite.planes = {Samples(15, 1), Samples(15, 2), Samples(15, 3), Samples(15, 4)};
    doc.composite.compression = docwriter::Packed;
    return doc.bytes();
}

Bytes BitmapDocument() {
    docwriter::Document doc = docwriter::Bitmap(13, 4);
    doc.composite.planes = {Samples(52, 1, 2)};
    return doc.bytes();
}

const std::set<std::string> kMaskKeys = {
    "layer 1 kZelSelectorKey_maskBounds", "layer 1 kZelSelectorKey_maskDefaultColor",
    "layer 1 kZelSelectorKey_maskPositionRelative", "layer 1 kZelSelectorKey_maskEnable",
    "layer 1 kZelSelectorKey_maskInverted"};

// An RGB image of a few megabytes but few rows, so that it is decoded in bands on worker threads
// and its sweep stays short.
Bytes WideDocument(std::uint16_t version = 1) {
    constexpr std::uint32_t kWidth = 8000;
    constexpr std::uint32_t kHeight = 140;
    docwriter::Document doc = docwriter::Rgb8(kWidth, kHeight);
    doc.version(version);
    for (unsigned c = 0; c < 3; ++c) doc.composite.planes.push_back(Samples(std::size_t{kWidth} * kHeight, c, 50));
    doc.composite.compression = docwriter::Packed;
    return doc.bytes();
}

// A document that stores no composite of its own, whose layers make it: a group with a masked layer, a
// clipped zip layer and a knockout, and adjustment layers over it, one after another; wide enough, when
// asked, to be composed on worker threads.
Bytes ComposedDocument(std::uint32_t width) {
    constexpr std::uint32_t kHeight = 4;
    docwriter::Document doc = docwriter::Rgb8(width, kHeight);
    doc.versionInfo(false);
    const std::size_t pixels = std::size_t{width} * kHeight;
    const docwriter::Rect all{0, 0, static_cast<std::int32_t>(kHeight), static_cast<std::int32_t>(width)};
    doc.addLayer(all).channel(0, Samples(pixels, 1)).channel(1, Samples(pixels, 2)).channel(2, Samples(pixels, 3));
    doc.groupEnd();
    docwriter::Layer& masked = doc.addLayer(all).blendMode("mul ");
    masked.channel(docwriter::Transparency, Samples(pixels, 4), docwriter::Packed);
    for (std::int16_t c = 0; c < 3; ++c) masked.channel(c, Samples(pixels, 5 + c), docwriter::Packed);
    masked.userMask({1, 1, 3, 3}, Samples(4, 8)).defaultColor(100);
    docwriter::Layer& clipped = doc.addLayer(all).clipping(1).blendMode("scrn");
    for (std::int16_t c = 0; c < 3; ++c) clipped.channel(c, Samples(pixels, 9 + c), docwriter::Zip);
    docwriter::Layer& knockout = doc.addLayer({0, 0, 2, 3}).knockout().opacity(150);
    for (std::int16_t c = 0; c < 3; ++c) knockout.channel(c, Samples(6, 12 + c));
    doc.group("Group", "pass").opacity(200);
    docwriter::LevelsBlock levels;
    levels.records[0] = {10, 240, 0, 255, 90};
    doc.addLayer({0, 0, 0, 0}).name("Levels").block("Alev", levels.data());
    doc.addLayer({0, 0, 0, 0}).name("Invert").block("Ainv", {});
    doc.composite.planes = {Samples(pixels, 1), Samples(pixels, 2), Samples(pixels, 3)};
    return doc.bytes();
}

std::vector<Scenario> Scenarios() {
    return {
        {"set-storage of an indexed document", IndexedDocument(), std::nullopt, {},
         [](ScenarioRun& run, Observation& seen) {
             IZelReader* reader = run.Reader(seen);
             if (reader == nullptr || (seen.result = reader->SetStorage(run.Storage())) != 0) return;
             std::int32_t count = -1;
             reader->GetLayerCount(&count);
             seen.facts["layer count"] = BytesOf(count);
         }},
        {"layer dictionaries with a mask", MaskedDocument(), std::nullopt, kMaskKeys,
         [](ScenarioRun& run, Observation& seen) {
             IZelReader* reader = run.Reader(seen);
             if (reader == nullptr || (seen.result = reader->SetStorage(run.Storage())) != 0) return;
             for (std::int32_t i = 0; i < 2; ++i) {
                 IZelPropertyBag* bag = nullptr;
                 if ((seen.result = reader->GetLayerProperties(i, nullptr, &bag)) != 0) return;
                 for (const hostapp::BagValue& value : static_cast<hostapp::PropertyBag*>(bag)->Values()) {
                     seen.facts["layer " + std::to_string(i) + " " + value.key] = value.bytes;
                 }
                 bag->Release();
             }
         }},
        {"import of a masked layer", MaskedDocument(), 1, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, std::nullopt); }},
        {"import on worker threads", WideDocument(), std::nullopt, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, std::nullopt); }},
        {"import of a zip-compressed 16-bit layer to RGBA", ZipLayerDocument(), 0, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, kPixelKindRGBA); }},
        {"import of a matted composite to RGBA", MattedDocument(), std::nullopt, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, kPixelKindRGBA); }},
        {"a composite made from the layers", ComposedDocument(5), std::nullopt, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, std::nullopt); }},
        {"a composite made from the layers on worker threads", ComposedDocument(20000), std::nullopt, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, std::nullopt); }},
        // Large documents: 8-byte lengths, 4-byte row counts, the layer block signed "IMB8".
        {"large document: import of a masked layer", MaskedDocument(docwriter::LargeVersion), 1, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, std::nullopt); }},
        {"large document: import of a zip-compressed 16-bit layer to RGBA", ZipLayerDocument(docwriter::LargeVersion), 0,
         {}, [](ScenarioRun& run, Observation& seen) { Import(run, seen, kPixelKindRGBA); }},
        {"large document: import on worker threads", WideDocument(docwriter::LargeVersion), std::nullopt, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, std::nullopt); }},
        {"import of a 16-bit Lab layer", LabLayerDocument(), 0, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, std::nullopt); }},
        {"CMYK to RGB", CmykDocument(), std::nullopt, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, kPixelKindRGB); }},
        {"bitmap to indexed", BitmapDocument(), std::nullopt, {},
         [](ScenarioRun& run, Observation& seen) { Import(run, seen, kPixelKindIndexed); }},
        {"SinkFinished mid-way", MaskedDocument(), std::nullopt, {},
         [](ScenarioRun& run, Observation& seen) {
             IZelReader* reader = run.Reader(seen);
             if (reader == nullptr || (seen.result = reader->SetStorage(run.Storage())) != 0) return;
             hostapp::RecordingSink sink(run.host);
             sink.AnswerAt(hostapp::Call::PutRow, 3, kZelErr_SinkFinished);
             seen.result = reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink);
             seen.facts["pixels"] = sink.Pixels();
             seen.facts["end calls"] = BytesOf(sink.EventsOf(hostapp::Call::EndImage).size());
             sink.Release();
         }},
    };
}

// The codes a refused host call may end an operation with: the host's own answer passed on, or
// the plug-in's code for the step that failed.
const std::set<ZelResult> kFailureCodes = {hostapp::kRefused,       kZelErr_NoMemory,      kZelErr_ReadFailed,
                                           kZelErr_InvalidArgument, kZelErr_NotThisFormat, kZelErr_BadResources};

class FaultInjection : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.Load(hostapp::PluginModule::DefaultPath(), &error)) << error;
    }

    // Runs the scenario with the n-th host call refused (none for 0); checks that nothing is left.
    Observation RunWithRefusal(std::uint64_t n, bool* refused) {
        const Scenario& scenario = GetParam();
        ScenarioRun run(module, scenario.document, scenario.layer);
        run.host.Faults().Clear();  // the test's own calls are not counted
        run.host.Faults().RefuseNth(n);
        Observation seen;
        scenario.body(run, seen);
        *refused = run.host.Faults().Refusals() > 0;
        if (n == 0) {
            calls_.clear();
            for (int kind = 0; kind <= static_cast<int>(hostapp::Call::EndImage); ++kind) {
                const auto call = static_cast<hostapp::Call>(kind);
                if (const std::uint64_t made = run.host.Faults().CallsOf(call); made != 0) {
                    calls_ += std::string(calls_.empty() ? "" : ", ") + hostapp::CallName(call) + " " +
                              std::to_string(made);
                }
            }
        }
        run.Finish();
        EXPECT_TRUE(run.host.Clean()) << "refusing call " << n << ": " << run.host.Describe();
        EXPECT_EQ(module.canUnloadNow(), 0) << "refusing call " << n;
        return seen;
    }

    hostapp::PluginModule module;
    std::string calls_;  // the kinds of host call the run without refusals made, with their numbers
};

TEST_P(FaultInjection, EveryRefusalEndsInACodeOrTheSameResultAndLeavesNothing) {
    const Scenario& scenario = GetParam();
    bool refused = false;
    const Observation reference = RunWithRefusal(0, &refused);
    ASSERT_EQ(reference.result, 0) << "the scenario fails without refusals";
    ASSERT_FALSE(reference.facts.empty());

    constexpr std::uint64_t kMostCalls = 20000;
    std::uint64_t n = 1;
    for (;; ++n) {
        ASSERT_LT(n, kMostCalls) << "the scenario does not come to an end";
        const Observation seen = RunWithRefusal(n, &refused);
        if (!refused) {
            EXPECT_EQ(seen.result, 0) << "with all its calls made";
            EXPECT_EQ(seen.facts, reference.facts) << "with all its calls made";
            break;
        }
        if (seen.result != 0) {
            EXPECT_TRUE(kFailureCodes.count(seen.result) == 1)
                << "refusing call " << n << " ended in the unknown code " << std::hex << seen.result;
            continue;
        }
        for (const auto& [name, value] : reference.facts) {
            const auto found = seen.facts.find(name);
            if (found == seen.facts.end()) {
                EXPECT_TRUE(scenario.optional.count(name) == 1) << "refusing call " << n << " lost " << name;
            } else {
                EXPECT_EQ(found->second, value) << "refusing call " << n << " changed " << name;
            }
        }
        for (const auto& [name, value] : seen.facts) {
            EXPECT_TRUE(reference.facts.count(name) == 1) << "refusing call " << n << " added " << name;
        }
    }
    std::printf("[ faults   ] %s: %llu host calls, each refused once (%s)\n", scenario.name,
                static_cast<unsigned long long>(n - 1), calls_.c_str());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultInjection, ::testing::ValuesIn(Scenarios()), CaseName<Scenario>);

}  // namespace
