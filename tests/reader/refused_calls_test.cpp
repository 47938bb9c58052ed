// Every reader operation with each of its host calls refused in turn: it fails, or keeps what the
// refusal allows, and leaves no stream, object, block or allocation behind.
#include <gtest/gtest.h>

#include "hostapp/pixel_sinks.h"
#include "tests/reader/reader_fixture.h"

namespace reader_test {
namespace {

using RefusedCalls = FreshReaders;
using Operation = std::function<ZelResult(IZelReader*)>;

struct RefusedCase {
    const char* what;
    Operation prepare;
    Operation operation;
    bool everyRefusalFails;  // false where a refused put leaves a dictionary without that key
};

// The dictionary exists exactly when the operation succeeded.
ZelResult WithDictionary(ZelResult result, IZelPropertyBag* bag) {
    EXPECT_EQ(result == 0, bag != nullptr);
    if (bag != nullptr) bag->Release();
    return result;
}

TEST_F(RefusedCalls, EveryOperationOnEveryKindOfDocument) {
    const docwriter::Bytes earlier = docwriter::Rgb8(3, 3).bytes();
    const auto nothing = [](IZelReader*) { return ZelResult{0}; };
    const auto selectLayer0 = [this](IZelReader* reader) { return Select(reader, 0); };
    const auto import = [this](IZelReader* reader) {
        hostapp::RecordingSink sink(host);
        const ZelResult result = reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink);
        sink.Release();
        return result;
    };
    const auto layerProperties = [](IZelReader* reader) {
        IZelPropertyBag* bag = nullptr;
        const ZelResult result = reader->GetLayerProperties(0, nullptr, &bag);
        return WithDictionary(result, bag);
    };
    const auto options = [](IZelReader* reader) {
        IZelPropertyBag* bag = nullptr;
        const ZelResult result = reader->GetOptions(&bag);
        return WithDictionary(result, bag);
    };
    const auto defaultOptions = [](IZelReader* reader) {
        IZelPropertyBag* bag = nullptr;
        const ZelResult result = reader->GetDefaultOptions(&bag);
        return WithDictionary(result, bag);
    };

    for (const auto& [name, bytes] : {std::pair{"indexed with a layer", IndexedWithLayer().bytes()},
                                      std::pair{"grey with a masked layer", GreyWithMaskedLayer().bytes()},
                                      std::pair{"bitmap with a layer", BitmapWithLayer().bytes()}}) {
        SCOPED_TRACE(name);
        host.AddMemoryFile(name, bytes);
        const hostapp::FileSpecification file = hostapp::Host::MakeFileSpecification(name);
        const auto parsed = [&](IZelReader* reader) { return SetDocument(reader, bytes); };
        const auto parsedAndSelected = [&](IZelReader* reader) {
            const ZelResult result = parsed(reader);
            return result != 0 ? result : selectLayer0(reader);
        };
        const RefusedCase cases[] = {
            {"SetStorage on a new reader", nothing, parsed, true},
            {"SetStorage after another document",
             [&](IZelReader* reader) { return SetDocument(reader, earlier); }, parsed, true},
            {"SetStorage after a selection", parsedAndSelected, parsed, true},
            {"CanReadFile", nothing, [&](IZelReader* reader) { return reader->CanReadFile(&file, nullptr); }, true},
            {"SelectLayer", parsed, selectLayer0, true},
            {"ReadIntoReceptor of the composite", parsed, import, true},
            {"ReadIntoReceptor of a layer", parsedAndSelected, import, true},
            {"GetLayerProperties", parsed, layerProperties, false},
            {"GetOptions", parsed, options, false},
            {"GetDefaultOptions", parsed, defaultOptions, false},
        };
        for (const RefusedCase& c : cases) {
            SCOPED_TRACE(c.what);
            RefuseEachCallInTurn(c.prepare, c.operation, [&](ZelResult result) {
                if (c.everyRefusalFails) {
                    EXPECT_NE(result, 0);
                }
            });
        }
    }
}

// A stream whose Open is refused is still closed once and released by the operation that made it:
// the host's accounting counts a stream given back without its Close as left behind.
TEST_F(RefusedCalls, AStreamThatFailedToOpenIsClosedAndReleased) {
    const docwriter::Bytes bytes = IndexedWithLayer().bytes();
    host.AddMemoryFile("refused-open", bytes);
    const hostapp::FileSpecification file = hostapp::Host::MakeFileSpecification("refused-open");
    const struct {
        const char* what;
        Operation operation;
    } cases[] = {
        {"SetStorage", [&](IZelReader* reader) { return SetDocument(reader, bytes); }},
        {"CanReadFile", [&](IZelReader* reader) { return reader->CanReadFile(&file, nullptr); }},
        {"ReadIntoReceptor", [&](IZelReader* reader) {
             hostapp::RecordingSink sink(host);
             const ZelResult result = reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink);
             EXPECT_TRUE(sink.Events().empty());
             sink.Release();
             return result;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IZelReader* fresh = Create<IZelReader>(zel_id::kReader);
        ASSERT_EQ(SetDocument(fresh, bytes), 0);
        host.Faults().RefuseAll(hostapp::Call::Open);
        EXPECT_EQ(c.operation(fresh), hostapp::kRefused);
        host.Faults().Clear();
        EXPECT_EQ(host.Counts().openStreams, 0);
        EXPECT_EQ(host.Counts().streamsNotClosedOnce, 0);
        fresh->Release();
        EXPECT_TRUE(host.Clean()) << host.Describe();
    }
}

}  // namespace
}  // namespace reader_test
