// Sizes the decoding computes from document fields, at the edge of the signed 32-bit data model:
// the largest that fits reaches the host as a block request (which the host's limit refuses), the
// smallest that does not is refused before anything of its size is asked for.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "hostapp/pixel_sinks.h"
#include "tests/common/loaded_module.h"
#include "tests/common/param_name.h"
#include "tests/support/document_writer.h"

namespace {

using docwriter::Document;

constexpr std::int64_t kBlockLimit = std::int64_t{64} << 20;
constexpr std::int32_t kLargest = 0x7FFFFFFF;
constexpr std::int64_t kColorTableBytes = 768;

struct Edge {
    const char* name;
    std::function<Document()> document;
    std::optional<std::int32_t> layer;  // the layer imported; none for the composite
    ZelResult result;
    std::int64_t largestRequest;  // the largest block the import asked the host for
};

void PrintTo(const Edge& edge, std::ostream* out) { *out << edge.name; }

// A 2 x 2 RGB layer with transparency, so that its user mask has an alpha sample to go to; the
// mask is its first channel, with this rectangle, and no channel has stored rows.
Document MaskedLayer(docwriter::Rect mask, std::uint16_t compression) {
    Document doc = docwriter::Rgb8(4, 4);
    docwriter::Layer& layer = doc.addLayer({0, 0, 2, 2});
    layer.userMask(mask, {}, compression);
    layer.channel(docwriter::Transparency, {});
    for (std::int16_t c = 0; c < 3; ++c) layer.channel(c, {});
    return doc;
}

const Edge kEdges[] = {
    {"image block of 2 x (2^31 / 2 - 1) bytes", [] { return docwriter::Grey(0x3FFFFFFF, 2); }, std::nullopt,
     kZelErr_NoMemory, 0x7FFFFFFE},
    {"image block of 2 x 2^31 / 2 bytes", [] { return docwriter::Grey(0x40000000, 2); }, std::nullopt,
     kZelErr_NoMemory, kColorTableBytes},
    // An image of 0 columns has nothing to read, so a table that fits is never asked for.
    {"byte-count table of 2 x 32769 rows x 32767 channels", [] { return docwriter::Grey(0, 32769).channels(32767); },
     std::nullopt, 0, kColorTableBytes},
    {"byte-count table of 2 x 32770 rows x 32767 channels", [] { return docwriter::Grey(0, 32770).channels(32767); },
     std::nullopt, kZelErr_NoMemory, kColorTableBytes},
    {"16-bit row of 2 x (2^31 / 2 - 1) decoded bytes", [] { return docwriter::Grey(0x3FFFFFFF, 1, 16); },
     std::nullopt, kZelErr_NoMemory, 0x3FFFFFFF},
    {"16-bit row of 2 x 2^31 / 2 decoded bytes", [] { return docwriter::Grey(0x40000000, 1, 16); }, std::nullopt,
     kZelErr_NoMemory, kColorTableBytes},
    // Light levels take four bytes each as stored, one each decoded.
    {"32-bit row of 4 x (2^31 / 4 - 1) stored bytes", [] { return docwriter::Grey(0x1FFFFFFF, 1, 32); },
     std::nullopt, kZelErr_NoMemory, 0x1FFFFFFF},
    {"32-bit row of 4 x 2^31 / 4 stored bytes", [] { return docwriter::Grey(0x20000000, 1, 32); }, std::nullopt,
     kZelErr_NoMemory, kColorTableBytes},
    {"mask rows of 2^31 - 1 columns", [] { return MaskedLayer({0, 0, 1, kLargest}, docwriter::Raw); }, 0,
     kZelErr_NoMemory, kLargest},
    {"mask rows of 2^31 columns", [] { return MaskedLayer({0, -1, 1, kLargest}, docwriter::Raw); }, 0,
     kZelErr_NoMemory, 0},
    {"mask table of 2 x (2^31 / 2 - 1) bytes", [] { return MaskedLayer({0, 0, 0x3FFFFFFF, 1}, docwriter::Packed); },
     0, kZelErr_NoMemory, 0x7FFFFFFE},
    {"mask table of 2 x 2^31 / 2 bytes", [] { return MaskedLayer({0, 0, 0x40000000, 1}, docwriter::Packed); }, 0,
     kZelErr_NoMemory, 0},
};

class DecodeLimits : public LoadedModule, public ::testing::WithParamInterface<Edge> {};

TEST_P(DecodeLimits, TheLargestSizeThatFitsIsAskedForAndTheNextIsNot) {
    const Edge& edge = GetParam();
    host.SetBlockLimit(kBlockLimit);
    auto* reader = Create<IZelReader>(zel_id::kReader);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(SetDocument(reader, edge.document().bytes()), 0);
    if (edge.layer) {
        EXPECT_EQ(Select(reader, *edge.layer), 0);
    }
    hostapp::RecordingSink sink(host);
    EXPECT_EQ(reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink), edge.result);
    EXPECT_EQ(host.Counts().largestBlockRequested, edge.largestRequest);
    EXPECT_TRUE(sink.EventsOf(hostapp::Call::PutRow).empty());
    sink.Release();
    reader->Release();
}

INSTANTIATE_TEST_SUITE_P(Edges, DecodeLimits, ::testing::ValuesIn(kEdges), CaseName<Edge>);

}  // namespace
