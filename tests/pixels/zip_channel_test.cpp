// Layer channels stored as one zlib stream: the rows bound what is inflated and the channel's length
// what is read; a stream that cannot give the rows fails the channel.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/pixels/decode_fixture.h"
#include "tests/support/document_writer.h"

namespace pixels_test {
namespace {

using docwriter::Bytes;
using docwriter::Plane;

constexpr std::int32_t kColumns = 4;
constexpr std::int32_t kRows = 3;
const Bytes kGrey = {10, 11, 12, 13, 20, 21, 22, 23, 200, 199, 0, 255};
const Bytes kAlpha = {255, 0, 128, 64, 1, 2, 3, 4, 5, 6, 7, 8};

Bytes Word(std::uint16_t compression) { return docwriter::Be16(compression); }

Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The stored data of the grey channel: its compression word and a zlib stream.
Bytes ZipData(const Bytes& rows, std::uint16_t compression = docwriter::Zip) {
    return Joined(Word(compression), docwriter::Deflate(rows));
}

struct ZipCase {
    std::string what;
    std::function<void(docwriter::Channel&)> store;  // how the grey channel is stored
    ZelResult result;
};

// A grey document whose layer has a raw transparency channel and a grey channel stored by `store`.
// The composite's 66 bytes follow the grey channel's stored data.
Bytes LayerDocument(const std::function<void(docwriter::Channel&)>& store, std::uint16_t depth = 8) {
    docwriter::Document doc = docwriter::Grey(8, 8, depth);
    doc.composite.planes = {Plane(Bytes(64, 9))};
    docwriter::Layer& layer = doc.addLayer({1, 2, 1 + kRows, 2 + kColumns}).transparencyProtected();
    layer.channel(-1, Plane(kAlpha));
    store(layer.addChannel(0, Plane(kGrey), docwriter::Zip));
    return doc.bytes();
}

class ZipChannel : public ImageDecodingTest {
protected:
    // The layer delivered as grey and alpha.
    ZelResult DecodeLayer(const Bytes& bytes, Bytes* pixels) { return Decode(bytes, 0, kPixelKindIndexedAlpha, pixels); }

    void Restart() {
        document.ReleaseDocument();
        document.BindServices(host.MemoryBlocks(), host.Allocator(), host.Services());
    }
};

Bytes GreyAndAlpha() {
    Bytes pixels;
    for (std::size_t i = 0; i < kGrey.size(); ++i) pixels.insert(pixels.end(), {kGrey[i], kAlpha[i]});
    return pixels;
}

TEST_F(ZipChannel, StreamsThatGiveTheRowsAndStreamsThatDoNot) {
    const Bytes stream = docwriter::Deflate(kGrey);
    const ZipCase cases[] = {
        {"one stream of the rows", [](docwriter::Channel&) {}, 0},
        {"rows delta-coded before compression", [](docwriter::Channel& c) { c.compression = docwriter::ZipPredicted; },
         0},
        {"a stream that holds more than the rows: the rows are taken",
         [](docwriter::Channel& c) { c.data = ZipData(Joined(kGrey, Bytes(5000, 0x5A))); }, 0},
        {"a stream of 64 MiB: only the rows are inflated",
         [](docwriter::Channel& c) { c.data = ZipData(Joined(kGrey, Bytes(std::size_t{64} << 20, 0))); }, 0},
        {"a check value that does not match",
         [&](docwriter::Channel& c) {
             Bytes damaged = stream;
             damaged.back() ^= 0xFF;
             c.data = Joined(Word(docwriter::Zip), damaged);
         },
         kZelErr_ReadFailed},
        {"a stream whose check value is cut off",
         [&](docwriter::Channel& c) { c.data = Joined(Word(docwriter::Zip), docwriter::Truncate(stream, stream.size() - 2)); },
         kZelErr_ReadFailed},
        {"a stream that ends one byte before the rows end",
         [](docwriter::Channel& c) { c.data = ZipData(Bytes(kGrey.begin(), kGrey.end() - 1)); }, kZelErr_ReadFailed},
        {"a stream of no rows at all", [](docwriter::Channel& c) { c.data = ZipData({}); }, kZelErr_ReadFailed},
        {"a stream cut short",
         [&](docwriter::Channel& c) { c.data = Joined(Word(docwriter::Zip), docwriter::Truncate(stream, 6)); },
         kZelErr_ReadFailed},
        {"rows that are not a zlib stream", [](docwriter::Channel& c) { c.data = Joined(Word(docwriter::Zip), kGrey); },
         kZelErr_ReadFailed},
        {"a block of a type that does not exist",
         [&](docwriter::Channel& c) {
             Bytes damaged = stream;
             damaged[2] |= 0x06;
             c.data = Joined(Word(docwriter::Zip), damaged);
         },
         kZelErr_ReadFailed},
        {"a channel length that ends inside the stream: the rest is not read, though it follows",
         [&](docwriter::Channel& c) {
             c.data = Joined(Word(docwriter::Zip), stream);
             c.lengthField = 2 + 4;
         },
         kZelErr_ReadFailed},
        {"a channel length of 1: no stream at all",
         [&](docwriter::Channel& c) {
             c.data = Joined(Word(docwriter::Zip), stream);
             c.lengthField = 1;
         },
         kZelErr_ReadFailed},
    };
    for (const ZipCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes pixels;
        ASSERT_EQ(DecodeLayer(LayerDocument(c.store), &pixels), c.result);
        if (c.result == 0) {
            EXPECT_EQ(pixels, GreyAndAlpha());
        }
        Restart();
    }
}

// Rows stored with prediction are defined at depths 8, 16 and 32 only.
TEST_F(ZipChannel, PredictionAtAnotherDepthFailsTheChannel) {
    for (const std::uint16_t depth : {std::uint16_t{1}, std::uint16_t{4}}) {
        SCOPED_TRACE(depth);
        const auto store = [](docwriter::Channel& c) {
            c.plane = Plane(Bytes(kGrey.size(), 1));
            c.data = ZipData(Bytes(kRows * ((kColumns + 1) / 2), 0xFF), docwriter::ZipPredicted);
        };
        EXPECT_EQ(DecodeLayer(LayerDocument(store, depth), nullptr), kZelErr_ReadFailed);
        Restart();
    }
}

// zlib's memory comes from the host's allocator, so a refusal there fails the channel as memory,
// and whatever zlib had is given back (the host is checked clean after the test).
TEST_F(ZipChannel, ZlibsMemoryIsTheHostsAllocator) {
    const Bytes bytes = LayerDocument([](docwriter::Channel&) {});
    const auto before = host.Counts().allocationsRequested;
    ASSERT_EQ(DecodeLayer(bytes, nullptr), 0);
    const auto zlibAllocations = host.Counts().allocationsRequested - before - 1;  // less the layer records
    ASSERT_GE(zlibAllocations, 1);
    for (std::int64_t n = 1; n <= zlibAllocations; ++n) {
        SCOPED_TRACE(testing::Message() << "zlib's allocation " << n << " refused");
        Restart();
        // The layer records are the parse's one allocation; zlib's come after them.
        host.Faults().RefuseNthOf(hostapp::Call::Allocate, static_cast<std::uint64_t>(n + 1));
        EXPECT_EQ(DecodeLayer(bytes, nullptr), kZelErr_NoMemory);
        host.Faults().Clear();
        EXPECT_EQ(host.Counts().liveAllocations, 1) << "only the layer records";
    }
}

}  // namespace
}  // namespace pixels_test
