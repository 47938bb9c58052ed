// Every reader operation on one input, with the sink protocol, the host's accounting and the
// module's unload answer checked afterwards.
#include "fuzz/document_driver.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "hostapp/host.h"
#include "hostapp/pixel_sinks.h"

namespace fuzz {
namespace {

// CheckFile uses it both to register the file and to build its specification, so the two must
// agree.
constexpr const char* kFileName = "fuzz-input";
constexpr const char* kLayerIndexKey = "kZelSelectorKey_layerIndex";

// What the sink asks for in BeginImage: nothing (the offered kind), the three conversion targets,
// and a kind the plug-in does not convert to.
const std::optional<std::int32_t> kTargetKinds[] = {std::nullopt, kPixelKindRGB, kPixelKindRGBA, kPixelKindIndexed,
                                                    kPixelKindBitmap};

// Follows the sink protocol and notes every step out of it; rows are read byte by byte so that a
// row outside the plug-in's block shows as a bad read.
class CheckingSink final : public hostapp::SinkBase {
public:
    // The problems list belongs to Run and is shared by all its sinks; it must outlive them.
    CheckingSink(hostapp::Host& host, std::optional<std::int32_t> targetKind, std::vector<std::string>& problems)
        : SinkBase(host), targetKind_(targetKind), problems_(problems) {}

    ZelResult ZEL_STDCALL BeginImage(std::int32_t, AlphaDescription* alpha, std::int32_t, PixelDescription* pixels,
                                     std::int32_t, std::int32_t, std::int32_t*) override {
        // Every callback asks Admit first and hands a nonzero answer straight back, so a refused
        // call changes none of the state checked below.
        if (const ZelResult admitted = Admit(hostapp::Call::BeginImage); admitted != 0) return admitted;
        if (alpha == nullptr || pixels == nullptr) Note("BeginImage without its records");
        if (begun_) Note("BeginImage twice");
        begun_ = true;
        // Without a target kind the record stays as the reader filled it, which accepts the
        // offered kind.
        if (alpha != nullptr && targetKind_) alpha->targetKind = *targetKind_;
        return 0;
    }

    ZelResult ZEL_STDCALL SetPixelDescription(PixelDescription* pixels) override {
        if (const ZelResult admitted = Admit(hostapp::Call::SetPixelDescription); admitted != 0) return admitted;
        if (pixels == nullptr) {
            Note("SetPixelDescription without a description");
            // Returns before described_ is set, so an import that still reports success is caught
            // by CheckDelivered.
            return kZelErr_InvalidArgument;
        }
        if (!begun_ || described_) Note("SetPixelDescription out of order");
        // Zero is allowed: an image may have no rows or rows of no bytes.
        if (pixels->rows < 0 || pixels->columns < 0 || pixels->rowBytes < 0) Note("a negative size described");
        described_ = true;
        rows_ = pixels->rows;
        rowBytes_ = pixels->rowBytes;
        return 0;
    }

    ZelResult ZEL_STDCALL PutRow(std::int32_t row, const void* address, std::int32_t rowBytes) override {
        if (const ZelResult admitted = Admit(hostapp::Call::PutRow); admitted != 0) return admitted;
        if (!described_ || endCalls_ != 0) Note("PutRow out of order");
        // Rows must come in order from 0 without gaps or repeats. With 5 rows described, the third
        // call must bring row 2, and a row 5 is noted even if it is next in turn.
        if (row != rowsReceived_ || row >= rows_) Note("PutRow of an unexpected row");
        if (rowBytes != rowBytes_) Note("PutRow with another row size");
        if (rowBytes > 0 && address == nullptr) Note("PutRow without an address");
        if (address != nullptr) {
            // Volatile keeps the compiler from dropping the reads, whose sum is used nowhere else;
            // a memory checker can then see each byte touched.
            const auto* bytes = static_cast<const volatile std::uint8_t*>(address);
            for (std::int32_t i = 0; i < rowBytes; ++i) sum_ += bytes[i];
        }
        ++rowsReceived_;
        // After FinishAfter(1) the first row is answered with kZelErr_SinkFinished; with no limit
        // set the answer is 0.
        return answerFinishedAt_ && rowsReceived_ == *answerFinishedAt_ ? kZelErr_SinkFinished : 0;
    }

    ZelResult ZEL_STDCALL EndImage() override {
        if (const ZelResult admitted = Admit(hostapp::Call::EndImage); admitted != 0) return admitted;
        if (!begun_) Note("EndImage before BeginImage");
        // Counted rather than flagged, so that CheckDelivered can tell a missing end from a
        // repeated one.
        ++endCalls_;
        return 0;
    }

    // After a successful import: the whole image arrived (an image of 0 bytes has no rows to
    // offer) and was ended once; after an early finish no row came after the sink's answer.
    void CheckDelivered() {
        if (answerFinishedAt_ && rowsReceived_ == *answerFinishedAt_) {
            if (endCalls_ != 1) Note("an import finished early not ended once");
            return;
        }
        // Widened to 64 bits before multiplying, as 100000 rows of 100000 bytes would overflow 32.
        // For 5 rows of 0 bytes, both no rows and all 5 are accepted.
        const bool empty = std::int64_t{rows_} * rowBytes_ == 0;
        if (!described_ || (rowsReceived_ != rows_ && !(empty && rowsReceived_ == 0))) {
            Note("an import succeeded without delivering every row");
        }
        if (endCalls_ != 1) Note("an import succeeded without one EndImage");
    }

    // Answer that nothing more is wanted once this many rows have arrived.
    void FinishAfter(std::int32_t rows) { answerFinishedAt_ = rows; }

private:
    // Only records the breach and lets the import go on, so one run can report several.
    void Note(const char* what) { problems_.emplace_back(what); }

    std::optional<std::int32_t> targetKind_;
    std::vector<std::string>& problems_;
    std::optional<std::int32_t> answerFinishedAt_;
    // The state below is never reset, so a sink serves a single import.
    bool begun_ = false;
    bool described_ = false;
    std::int32_t rows_ = 0;
    std::int32_t rowBytes_ = 0;
    std::int32_t rowsReceived_ = 0;
    std::int32_t endCalls_ = 0;
    std::uint64_t sum_ = 0;
};

// Runs one input against a host of its own. Everything drives the reader through its operations
// and gathers problems from the sinks and the final checks in one list. It is meant to be called
// once, because the closing checks expect each reference taken on the way to have been given back.
class Run {
public:
    Run(const hostapp::PluginModule& module, std::vector<std::uint8_t> bytes) : module_(module), bytes_(std::move(bytes)) {
        // Set before the first instance is made, so the cap of 16777216 bytes is in place for all
        // that the reader allocates.
        host_.SetBlockLimit(kBlockLimit);
        owner_ = host_.NewInstance();
    }

    std::vector<std::string> Everything() {
        void* object = nullptr;
        // A zero result with a null object counts as failure too, since the calls below need a
        // real reader.
        if (module_.CreateInterface(owner_, zel_id::kReader, &object) != 0 || object == nullptr) {
            problems_.emplace_back("no reader could be created");
            return problems_;
        }
        auto* reader = static_cast<IZelReader*>(object);
        CheckFile(reader);
        IZelUnknown* storage = host_.NewMemoryStorage(bytes_);
        reader->SetStorage(storage);
        // The driver gives up its own reference at once, so from here the storage lives only by
        // what the reader holds.
        storage->Release();

        // Starts at -1 so that a call which fails without writing the count is reported as well.
        std::int32_t count = -1;
        reader->GetLayerCount(&count);
        if (count < 0) problems_.emplace_back("a negative layer count");
        std::vector<IZelPropertyBag*> selections = Dictionaries(reader, count);
        Options(reader);

        // This must come before any SelectLayer, to cover the reader's initial selection. With at
        // most 3 kept layers and the composite, that makes up to 5 selections of 5 kinds each, and
        // 26 imports with the early finish.
        ImportEach(reader);
        for (IZelPropertyBag* selection : selections) {
            // A refused selection is no problem in itself; the dictionary is released either way.
            if (reader->SelectLayer(selection) == 0) ImportEach(reader);
            selection->Release();
        }
        IZelPropertyBag* composed = ComposedSelection(count);
        if (reader->SelectLayer(composed) == 0) ImportEach(reader);
        composed->Release();
        ImportFinishingEarly(reader);

        // The reader goes first: while it lives, LiveObjectCount is above 0 and the unload check
        // would report busy.
        reader->Release();
        if (module_.canUnloadNow() != 0) problems_.emplace_back("the module is busy after the reader is released");
        if (!host_.Clean()) problems_.emplace_back("the host is not clean: " + host_.Describe());
        return problems_;
    }

private:
    void CheckFile(IZelReader* reader) {
        host_.AddMemoryFile(kFileName, bytes_);
        const hostapp::FileSpecification spec = hostapp::Host::MakeFileSpecification(kFileName);
        // The answer is dropped, as arbitrary bytes may rightly be accepted or refused.
        reader->CanReadFile(&spec, nullptr);
    }

    // Every layer's dictionary; those of the imported layers are kept to select them.
    std::vector<IZelPropertyBag*> Dictionaries(IZelReader* reader, std::int32_t count) {
        std::vector<IZelPropertyBag*> kept;
        for (std::int32_t i = 0; i < count; ++i) {
            IZelPropertyBag* bag = nullptr;
            if (reader->GetLayerProperties(i, nullptr, &bag) != 0 || bag == nullptr) continue;
            // The cast holds only while the reader returns bags made by this host, whose class is
            // hostapp::PropertyBag.
            const auto index = static_cast<hostapp::PropertyBag*>(bag)->Int32(kLayerIndexKey);
            if (index != i) problems_.emplace_back("a layer dictionary with another index");
            // Counts dictionaries kept, not indexes: if layer 0 fails, layers 1, 2 and 3 are kept.
            // Everything releases the kept ones.
            if (static_cast<std::int32_t>(kept.size()) < kImportedLayers) {
                kept.push_back(bag);
            } else {
                bag->Release();
            }
        }
        // The nearest indexes on either side: with 4 layers, -1 and 4. Both must be refused and
        // leave the bag null.
        for (const std::int32_t outside : {-1, count}) {
            IZelPropertyBag* bag = nullptr;
            if (reader->GetLayerProperties(outside, nullptr, &bag) != kZelErr_InvalidArgument || bag != nullptr) {
                problems_.emplace_back("a layer dictionary for an index outside the layers");
            }
        }
        return kept;
    }

    // The composite made from the layers, with every third layer hidden and every third shown.
    IZelPropertyBag* ComposedSelection(std::int32_t count) {
        hostapp::PropertyBag* bag = host_.NewBag();
        const std::int32_t on = 1;
        bag->PutValue(kZelValueInt32, &on, sizeof on, "kZelSelectorKey_composeLayers");
        // A negative count, already reported by Everything, would otherwise turn into a huge size.
        std::vector<std::uint8_t> shown(static_cast<std::size_t>(std::max(count, 0)));
        // Five layers get 0, 1, 2, 0, 1, so a value besides plain off and on is tried too.
        for (std::size_t k = 0; k < shown.size(); ++k) shown[k] = static_cast<std::uint8_t>(k % 3);
        bag->PutValue(kZelValueBytes, shown.data(), static_cast<std::int32_t>(shown.size()),
                      "kZelSelectorKey_layerVisibility");
        return bag;
    }

    void Options(IZelReader* reader) {
        for (const bool defaults : {false, true}) {
            IZelPropertyBag* bag = nullptr;
            const ZelResult result = defaults ? reader->GetDefaultOptions(&bag) : reader->GetOptions(&bag);
            if (result == 0 && bag != nullptr) bag->Release();
        }
    }

    void Import(IZelReader* reader, CheckingSink& sink) {
        const ZelResult result = reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink);
        // A failed import is acceptable for arbitrary bytes; breaches noted during its callbacks
        // still stand.
        if (result == 0) sink.CheckDelivered();
        // The sink is a local variable of the caller, so this Release must not free it.
        sink.Release();
    }

    void ImportEach(IZelReader* reader) {
        for (const std::optional<std::int32_t>& kind : kTargetKinds) {
            CheckingSink sink(host_, kind, problems_);
            Import(reader, sink);
        }
    }

    // The sink that wants nothing more after the first row, on the last selection.
    void ImportFinishingEarly(IZelReader* reader) {
        CheckingSink sink(host_, std::nullopt, problems_);
        sink.FinishAfter(1);
        Import(reader, sink);
    }

    const hostapp::PluginModule& module_;
    std::vector<std::uint8_t> bytes_;
    hostapp::Host host_;
    hostapp::HostInstance* owner_ = nullptr;
    std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> RunDocument(const hostapp::PluginModule& module, const std::uint8_t* data, std::size_t size) {
    // The bytes are copied into a vector of exactly their size, and the problems are returned as a
    // copy that outlives the temporary Run.
    return Run(module, std::vector<std::uint8_t>(data, data + size)).Everything();
}

}  // namespace fuzz
