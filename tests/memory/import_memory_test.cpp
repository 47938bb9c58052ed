// The host memory an import holds at its peak, block by block, and that none is requested per row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostapp/pixel_sinks.h"
#include "tests/common/loaded_module.h"
#include "tests/support/document_writer.h"

namespace {

using docwriter::Bytes;
using docwriter::ChannelLayout;
using docwriter::Plane;
using docwriter::Written;

constexpr std::int64_t kColorTableBytes = 768;

// Noise packs into literal runs, so its packed rows are longer than the row; flat rows pack small.
Plane NoisePlane(std::uint32_t columns, std::uint32_t rows, std::uint32_t seed) {
    Bytes samples(static_cast<std::size_t>(columns) * rows);
    std::uint32_t state = seed * 2654435761u + 1u;
    for (std::uint8_t& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::uint8_t>(state >> 24);
    }
    return Plane(std::move(samples));
}

Plane FlatPlane(std::uint32_t columns, std::uint32_t rows, std::uint8_t value) {
    return Plane(Bytes(static_cast<std::size_t>(columns) * rows, value));
}

// The longest stored row of a channel: its source buffer's size unless the raw row is longer.
std::int64_t LongestStoredRow(const ChannelLayout& channel) {
    std::int64_t longest = 0;
    for (std::size_t r = 0; r < channel.row.size(); ++r) {
        const std::size_t next = r + 1 < channel.row.size() ? channel.row[r + 1] : channel.end;
        longest = std::max<std::int64_t>(longest, static_cast<std::int64_t>(next - channel.row[r]));
    }
    return longest;
}

// The source buffer and the row buffer of one 8-bit channel of `width` pixels.
std::int64_t RowBuffers(const ChannelLayout& channel, std::int64_t width) {
    return std::max(LongestStoredRow(channel), width) + width;
}

std::int64_t ResourceBlock(const Written& written) {
    return static_cast<std::int64_t>(written.layout.layerSectionLength - written.layout.resources);
}

Bytes Ramp() {
    Bytes ramp(256);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i);
    return ramp;
}

class ImportMemory : public LoadedModule {
protected:
    struct Measured {
        std::int64_t peakBlockBytes = 0;
        std::int64_t blocksRequested = 0;
        std::int64_t allocationsRequested = 0;
    };

    // One import after SetStorage (and SelectLayer): its peak of live block bytes, the colour table
    // kept from SetStorage included, and the blocks and allocations the import requested.
    Measured Import(const Bytes& bytes, std::optional<std::int32_t> layer, std::optional<std::int32_t> target) {
        Measured measured;
        const std::int64_t liveBefore = host.Counts().liveBlockBytes;
        IZelReader* reader = Create<IZelReader>(zel_id::kReader);
        if (reader == nullptr) return measured;
        EXPECT_EQ(SetDocument(reader, bytes), 0);
        if (layer) {
            EXPECT_EQ(Select(reader, *layer), 0);
        }

        const hostapp::Accounting before = host.Counts();
        host.ResetPeak();
        hostapp::CollectingSink sink(host);
        sink.targetKind = target;
        EXPECT_EQ(reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink), 0);
        EXPECT_TRUE(sink.Image().ended);
        const hostapp::Accounting& after = host.Counts();
        EXPECT_EQ(after.liveBlockBytes, before.liveBlockBytes) << "the import left blocks behind";
        measured.peakBlockBytes = after.peakBlockBytes - liveBefore;
        measured.blocksRequested = after.blocksRequested - before.blocksRequested;
        measured.allocationsRequested = after.allocationsRequested - before.allocationsRequested;
        EXPECT_EQ(sink.Release(), 0u);
        reader->Release();
        return measured;
    }
};

struct PeakCase {
    std::string what;
    Written written;
    std::optional<std::int32_t> layer;
    std::optional<std::int32_t> target;
    std::int64_t peak;  // bytes of live blocks at the import's peak
};

// An RGB composite of noise: the image block, the byte-count table of every channel and the row
// buffers of the channel with the longest packed row (longer than the row itself).
PeakCase PackedRgb() {
    constexpr std::uint32_t kColumns = 300, kRows = 40;
    docwriter::Document doc = docwriter::Rgb8(kColumns, kRows);
    for (std::uint32_t c = 0; c < 3; ++c) doc.composite.planes.push_back(NoisePlane(kColumns, kRows, c));
    doc.composite.compression = docwriter::Packed;
    Written written = doc.write();
    std::int64_t rowBuffers = 0;
    for (const ChannelLayout& plane : written.layout.compositePlanes) {
        EXPECT_GT(LongestStoredRow(plane), kColumns) << "noise packs longer than its row";
        rowBuffers = std::max(rowBuffers, RowBuffers(plane, kColumns));
    }
    const std::int64_t image = 3 * kColumns * kRows;
    const std::int64_t table = 2 * kRows * 3;
    return {"packed RGB composite", std::move(written), {}, {}, image + table + rowBuffers};
}

// Raw rows have no byte-count table; both buffers are one row long.
PeakCase RawRgb() {
    constexpr std::uint32_t kColumns = 257, kRows = 31;
    docwriter::Document doc = docwriter::Rgb8(kColumns, kRows);
    for (std::uint32_t c = 0; c < 3; ++c) doc.composite.planes.push_back(NoisePlane(kColumns, kRows, c));
    return {"raw RGB composite", doc.write(), {}, {}, 3 * kColumns * kRows + 2 * kColumns};
}

// 8-bit Lab values wait for their conversion in the pixels themselves; 16-bit ones whole, six
// bytes a pixel, in a block of their own beside the image block. Raw 16-bit rows take two
// buffers of two bytes a pixel.
PeakCase RawLab(std::uint16_t depth) {
    constexpr std::uint32_t kColumns = 201, kRows = 17;
    docwriter::Document doc = docwriter::Lab(kColumns, kRows, depth);
    for (std::uint32_t c = 0; c < 3; ++c) {
        std::vector<std::uint16_t> samples(kColumns * kRows);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 7919 + c);
        doc.composite.planes.push_back(depth == 16 ? Plane(std::move(samples))
                                                   : Plane(Bytes(samples.begin(), samples.end())));
    }
    const std::int64_t image = 3 * kColumns * kRows;
    const std::int64_t staged = depth == 16 ? 6 * kColumns * kRows : 0;
    return {"raw Lab of " + std::to_string(depth) + " bits", doc.write(), {}, {},
            image + staged + 2 * (depth / 8) * kColumns};
}

// The colour table lives through the decoding; here the indices become 3-byte RGB pixels.
PeakCase IndexedToRgb() {
    constexpr std::uint32_t kColumns = 120, kRows = 25;
    docwriter::Document doc = docwriter::Indexed(kColumns, kRows);
    doc.colorTable(Ramp(), Ramp(), Ramp());
    doc.composite.planes.push_back(FlatPlane(kColumns, kRows, 7));
    doc.composite.compression = docwriter::Packed;
    Written written = doc.write();
    const std::int64_t rowBuffers = RowBuffers(written.layout.compositePlanes[0], kColumns);
    const std::int64_t image = 3 * kColumns * kRows;
    return {"indexed composite as RGB", std::move(written), {}, kPixelKindRGB,
            kColorTableBytes + image + 2 * kRows + rowBuffers};
}

// The parser's resource block is given back before the image is decoded: with many guides and a
// small image, it is the peak on its own.
PeakCase LargeResources() {
    docwriter::Document doc = docwriter::Grey(4, 4);
    doc.composite.planes.push_back(FlatPlane(4, 4, 9));
    for (std::int32_t g = 0; g < 2000; ++g) doc.guide(g * 16, static_cast<std::uint8_t>(g & 1));
    Written written = doc.write();
    const std::int64_t resources = ResourceBlock(written);
    return {"resources larger than the image", std::move(written), {}, {}, resources};
}

// A layer with transparency and a user mask wider and taller than the layer: one table block sized
// for the taller table, and the mask's row buffers, the widest, at the peak.
PeakCase MaskedLayer() {
    constexpr docwriter::Rect kBounds{10, 20, 40, 120};
    constexpr docwriter::Rect kMask{0, 0, 60, 200};
    constexpr std::uint32_t kColumns = 100, kRows = 30, kMaskColumns = 200, kMaskRows = 60;
    docwriter::Document doc = docwriter::Rgb8(256, 128);
    docwriter::Layer& layer = doc.addLayer(kBounds);
    layer.channel(docwriter::Transparency, NoisePlane(kColumns, kRows, 9), docwriter::Packed);
    for (std::int16_t c = 0; c < 3; ++c) {
        layer.channel(c, NoisePlane(kColumns, kRows, static_cast<std::uint32_t>(c)), docwriter::Packed);
    }
    layer.userMask(kMask, NoisePlane(kMaskColumns, kMaskRows, 5), docwriter::Packed).inverted().defaultColor(40);
    Written written = doc.write();
    const auto& channels = written.layout.layers.at(0).channels;
    std::int64_t rowBuffers = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const std::int64_t width = i + 1 == channels.size() ? kMaskColumns : kColumns;
        rowBuffers = std::max(rowBuffers, RowBuffers(channels[i], width));
    }
    const std::int64_t image = 4 * kColumns * kRows;
    return {"layer with a user mask", std::move(written), 0, {}, image + 2 * kMaskRows + rowBuffers};
}

// Zip channels read their stream through a buffer of its length (up to 64 KiB) beside the two row
// buffers; there is no table. zlib's own memory comes from the allocator, not from blocks.
PeakCase ZipLayer() {
    constexpr std::uint32_t kColumns = 90, kRows = 20;
    docwriter::Document doc = docwriter::Rgb8(128, 64);
    docwriter::Layer& layer = doc.addLayer({5, 7, 5 + kRows, 7 + kColumns});
    layer.channel(docwriter::Transparency, NoisePlane(kColumns, kRows, 9), docwriter::Zip);
    for (std::int16_t c = 0; c < 3; ++c) {
        layer.channel(c, NoisePlane(kColumns, kRows, static_cast<std::uint32_t>(c)), docwriter::ZipPredicted);
    }
    Written written = doc.write();
    std::int64_t channelPeak = 0;
    for (const ChannelLayout& channel : written.layout.layers.at(0).channels) {
        const auto stream = static_cast<std::int64_t>(channel.end - channel.start) - 2;
        channelPeak = std::max(channelPeak, 2 * kColumns + stream);
    }
    return {"layer of zip channels", std::move(written), 0, {}, 4 * kColumns * kRows + channelPeak};
}

TEST_F(ImportMemory, PeakIsTheImageBlockTableRowBuffersAndColorTable) {
    PeakCase cases[] = {PackedRgb(),      RawRgb(),      RawLab(8), RawLab(16), IndexedToRgb(),
                        LargeResources(), MaskedLayer(), ZipLayer()};
    for (const PeakCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Import(c.written.bytes, c.layer, c.target).peakBlockBytes, c.peak);
    }
}

TEST_F(ImportMemory, NothingIsRequestedPerRow) {
    auto composite = [](std::uint32_t rows) {
        docwriter::Document doc = docwriter::Rgb8(64, rows);
        for (std::uint32_t c = 0; c < 3; ++c) doc.composite.planes.push_back(NoisePlane(64, rows, c));
        doc.composite.compression = docwriter::Packed;
        return doc.bytes();
    };
    auto maskedLayer = [](std::uint32_t rows) {
        const auto height = static_cast<std::int32_t>(rows);
        docwriter::Document doc = docwriter::Rgb8(64, rows + 4);
        docwriter::Layer& layer = doc.addLayer({2, 0, 2 + height, 64});
        layer.channel(docwriter::Transparency, NoisePlane(64, rows, 9), docwriter::Packed);
        for (std::int16_t c = 0; c < 3; ++c) {
            layer.channel(c, NoisePlane(64, rows, static_cast<std::uint32_t>(c)), docwriter::Packed);
        }
        layer.userMask({0, 8, height, 40}, NoisePlane(32, rows, 5), docwriter::Packed);
        return doc.bytes();
    };
    auto zipLayer = [](std::uint32_t rows) {
        docwriter::Document doc = docwriter::Rgb16(64, rows);
        doc.layersInBlock("Ly16");
        docwriter::Layer& layer = doc.addLayer({0, 0, static_cast<std::int32_t>(rows), 64});
        for (std::int16_t c = 0; c < 3; ++c) {
            layer.channel(c, NoisePlane(64, rows, static_cast<std::uint32_t>(c)), docwriter::ZipPredicted);
        }
        layer.userMask({0, 8, static_cast<std::int32_t>(rows), 40}, NoisePlane(32, rows, 5), docwriter::Zip);
        return doc.bytes();
    };
    const struct {
        const char* what;
        Bytes (*document)(std::uint32_t rows);
        std::optional<std::int32_t> layer;
    } kinds[] = {{"packed RGB composite", composite, {}},
                 {"layer with a user mask", maskedLayer, 0},
                 {"16-bit layer of zip channels", zipLayer, 0}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const Measured few = Import(kind.document(10), kind.layer, {});
        const Measured many = Import(kind.document(1000), kind.layer, {});
        EXPECT_GT(few.blocksRequested, 0);
        EXPECT_EQ(few.blocksRequested, many.blocksRequested);
        EXPECT_EQ(few.allocationsRequested, many.allocationsRequested);
    }
}

}  // namespace
