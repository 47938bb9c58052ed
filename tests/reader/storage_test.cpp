// The reader's fixed answers and SetStorage: parse results, services, references and refusals.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/reader/reader_fixture.h"
#include "tests/support/bytes.h"

namespace reader_test {
namespace {

using hostapp::Call;
using Storage = ReaderTest;
using Parsing = FreshReaders;

TEST_F(Storage, FixedAnswers) {
    std::int32_t count = 0;
    EXPECT_EQ(reader->GetReceptorCount(&count), 0);
    EXPECT_EQ(count, 1);

    ZelGuid id = zel_id::kNone;
    EXPECT_EQ(reader->GetReceptorId(0, &id), 0);
    EXPECT_EQ(id, zel_id::kPixelSink);
    for (std::int32_t index : {1, -1}) {
        id = zel_id::kNone;
        EXPECT_EQ(reader->GetReceptorId(index, &id), kZelErr_InvalidArgument);
        EXPECT_EQ(id, zel_id::kNone);
    }

    std::uint32_t info = 7;
    EXPECT_EQ(reader->GetInfo(nullptr, &info), kZelErr_InvalidArgument);
    EXPECT_EQ(info, 0u);
    int options = 0;
    EXPECT_EQ(reader->SetOptions(&options), 0);

    std::int32_t layers = -5;
    EXPECT_EQ(reader->GetLayerCount(&layers), 0);
    EXPECT_EQ(layers, 0) << "nothing parsed yet";
}

docwriter::Bytes WithBadBlendSignature() {
    docwriter::Document doc = IndexedWithLayer();
    doc.addLayer({0, 0, 1, 1}).blendSignature("XXXX").channel(0, Filled(1));
    return doc.bytes();
}

docwriter::Bytes TruncatedInLayerRecords() {
    const docwriter::Written written = IndexedWithLayer().write();
    return docwriter::Truncate(written.bytes, written.layout.layers[0].record + 10);
}

TEST_F(Parsing, ResultsAndLayerCounts) {
    docwriter::Document multichannel = IndexedWithLayer();
    multichannel.mode(7);
    docwriter::Document rgb16TwoChannels = docwriter::Rgb16(2, 2);
    rgb16TwoChannels.channels(2);
    docwriter::Document foreign = docwriter::Rgb8(2, 2);
    foreign.signature("IMBX");
    docwriter::Document version2 = docwriter::Rgb8(2, 2);
    version2.version(docwriter::LargeVersion);
    docwriter::Document version3 = docwriter::Rgb8(2, 2);
    version3.version(3);
    docwriter::Document badResource = IndexedWithLayer();
    badResource.resource(1000, {1, 2}).sizeField = 0x80000000u;
    const struct {
        const char* what;
        docwriter::Bytes bytes;
        ZelResult result;
        std::int32_t layers;
    } cases[] = {
        {"RGB without layers", docwriter::Rgb8(2, 2).bytes(), 0, 0},
        {"indexed with a layer", IndexedWithLayer().bytes(), 0, 1},
        {"grey with a masked layer", GreyWithMaskedLayer().bytes(), 0, 1},
        {"another signature", foreign.bytes(), kZelErr_NotThisFormat, 0},
        {"version 2", version2.bytes(), 0, 0},
        {"version 3", version3.bytes(), kZelErr_NotThisFormat, 0},
        {"an unsupported colour mode, parsed", multichannel.bytes(), kZelErr_NotThisFormat, 1},
        {"16-bit RGB of two channels", rgb16TwoChannels.bytes(), kZelErr_NotThisFormat, 0},
        {"cut inside the header", docwriter::Truncate(docwriter::Rgb8(2, 2).bytes(), 10), kZelErr_ReadFailed, 0},
        {"cut inside a layer record", TruncatedInLayerRecords(), kZelErr_ReadFailed, 0},
        {"a bad blend signature", WithBadBlendSignature(), kZelErr_ReadFailed, 0},
        {"a resource size with its top bit set", badResource.bytes(), kZelErr_BadResources, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IZelReader* fresh = Create<IZelReader>(zel_id::kReader);
        EXPECT_EQ(SetDocument(fresh, c.bytes), c.result);
        std::int32_t layers = -1;
        fresh->GetLayerCount(&layers);
        EXPECT_EQ(layers, c.layers);
        EXPECT_EQ(host.Counts().openStreams, 0);
        EXPECT_EQ(host.LastFormatName(), "kZelCfFormat_IB30");
        fresh->Release();
        EXPECT_TRUE(host.Clean()) << host.Describe();
    }
}

TEST_F(Parsing, AFileStorageReadsLikeAMemoryOne) {
    const std::string path = testing::TempDir() + "reader-storage-test.imb";
    const docwriter::Bytes bytes = IndexedWithLayer().bytes();
    ASSERT_TRUE(docwriter::WriteFile(path, bytes));
    IZelReader* fresh = Create<IZelReader>(zel_id::kReader);
    IZelUnknown* storage = host.NewFileStorage(path);
    EXPECT_EQ(fresh->SetStorage(storage), 0);
    storage->Release();
    std::int32_t layers = 0;
    fresh->GetLayerCount(&layers);
    EXPECT_EQ(layers, 1);
    EXPECT_EQ(host.Counts().openStreams, 0);
    fresh->Release();
    std::remove(path.c_str());
}

TEST_F(Storage, TheStreamIsMadeWithTheFormatRecord) {
    ASSERT_EQ(SetDocument(docwriter::Rgb8(2, 2)), 0);
    EXPECT_EQ(host.LastFormatName(), "kZelCfFormat_IB30");
    const StreamFormatSpec& asked = host.LastLookUpSpec();
    EXPECT_EQ(asked.kind, 0);
    EXPECT_EQ(asked.offset, 0);
    EXPECT_EQ(asked.flags, 1);
    EXPECT_EQ(asked.limitLow, -1);
    EXPECT_EQ(asked.limitHigh, 0x7FFFFFFF);
    // The factory gets the record as the lookup left it.
    const StreamFormatSpec& created = host.LastStreamSpec();
    EXPECT_EQ(created.kind, hostapp::kLookedUpFormat.kind);
    EXPECT_EQ(created.unwritten, asked.unwritten);
    EXPECT_EQ(created.offset, hostapp::kLookedUpFormat.offset);
    EXPECT_EQ(created.flags, hostapp::kLookedUpFormat.flags);
    EXPECT_EQ(created.limitLow, hostapp::kLookedUpFormat.limitLow);
    EXPECT_EQ(created.limitHigh, hostapp::kLookedUpFormat.limitHigh);
}

TEST_F(Storage, NoStorageReleasesTheHeldOnesAndOpensNothing) {
    ASSERT_EQ(SetDocument(IndexedWithLayer()), 0);
    hostapp::PropertyBag* selection = host.NewBag();
    ASSERT_EQ(reader->SelectLayer(selection), kZelErr_InvalidArgument);
    ASSERT_EQ(selection->References(), 2u);
    const auto objects = host.Counts().liveObjects;
    const auto streams = host.Faults().CallsOf(Call::CreateStream);

    EXPECT_EQ(reader->SetStorage(nullptr), kZelErr_NoMemory);
    EXPECT_EQ(selection->References(), 1u);
    EXPECT_EQ(host.Counts().liveObjects, objects - 1) << "the storage was released";
    EXPECT_EQ(host.Faults().CallsOf(Call::CreateStream), streams);
    selection->Release();
}

TEST_F(Storage, SelectionBeforeAnyParseCallsNoMissingService) {
    hostapp::PropertyBag* first = host.NewBag();
    const std::int32_t index = 0;
    first->PutValue(kZelValueInt32, &index, sizeof index, "kZelSelectorKey_layerIndex");
    EXPECT_EQ(reader->SelectLayer(first), kZelErr_InvalidArgument) << "no layers yet";
    EXPECT_EQ(reader->SelectLayer(nullptr), kZelErr_NotThisFormat) << "no colour mode yet";

    // A format check gives the reader a grey header, but no block service for its ramp.
    docwriter::Document grey = docwriter::Grey(4, 4);
    host.AddMemoryFile("grey", grey.bytes());
    const hostapp::FileSpecification file = hostapp::Host::MakeFileSpecification("grey");
    ASSERT_EQ(reader->CanReadFile(&file, nullptr), 0);
    EXPECT_EQ(reader->SelectLayer(nullptr), kZelErr_NoMemory);
    EXPECT_EQ(host.Faults().CallsOf(Call::AllocateBlock), 0u);
    first->Release();
}

TEST_F(Storage, AnotherStorageEndsTheSelection) {
    ASSERT_EQ(SetDocument(IndexedWithLayer()), 0);
    IZelPropertyBag* own = nullptr;
    ASSERT_EQ(reader->GetLayerProperties(0, nullptr, &own), 0);
    ASSERT_EQ(reader->SelectLayer(own), 0);
    auto* selection = static_cast<hostapp::PropertyBag*>(own);
    EXPECT_EQ(selection->References(), 2u);

    ASSERT_EQ(SetDocument(GreyWithMaskedLayer()), 0);
    EXPECT_EQ(selection->References(), 1u);
    own->Release();
}

TEST_F(Storage, AgainWithTheSameDocumentOwnsOneOfEach) {
    const docwriter::Bytes bytes = IndexedWithLayer().bytes();
    IZelUnknown* storage = host.NewMemoryStorage(bytes);
    ASSERT_EQ(reader->SetStorage(storage), 0);
    const hostapp::Accounting first = host.Counts();
    ASSERT_EQ(reader->SetStorage(storage), 0) << "the storage held is handed in again";
    EXPECT_EQ(host.Counts().liveAllocations, first.liveAllocations);
    EXPECT_EQ(host.Counts().liveBlocks, first.liveBlocks);
    EXPECT_EQ(host.Counts().liveBlocks, 1) << "the colour table";
    EXPECT_EQ(host.Faults().CallsOf(Call::QueryService), 1u) << "the block service is kept";
    storage->Release();
}

TEST_F(Storage, RefusedBlockServiceIsAskedForAgain) {
    host.Faults().RefuseNthOf(Call::QueryService, 1);
    EXPECT_EQ(SetDocument(docwriter::Rgb8(2, 2)), hostapp::kRefused);
    EXPECT_EQ(host.Faults().CallsOf(Call::CreateStream), 0u);
    host.Faults().Clear();
    EXPECT_EQ(SetDocument(docwriter::Rgb8(2, 2)), 0);
    EXPECT_EQ(host.Faults().CallsOf(Call::QueryService), 1u);
}

}  // namespace
}  // namespace reader_test
