// Large documents: a picture stored in either version delivers the same bytes; rows only the large
// version can count; and documents whose data lies beyond the 2 GB a host's stream reaches.
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/e2e/import_fixture.h"
#include "tests/e2e/source_documents.h"

namespace e2e {
namespace {

using docwriter::Bytes;
using docwriter::BitmapMode;
using docwriter::CmykMode;
using docwriter::GreyMode;
using docwriter::IndexedMode;
using docwriter::LargeVersion;
using docwriter::Packed;
using docwriter::Raw;
using docwriter::RgbMode;
using docwriter::Zip;
using docwriter::ZipPredicted;

class LargeDocuments : public ImportTest {
protected:
    // Imports the document as it is, then stored as a large document: the same import both times.
    void ExpectBothVersionsAlike(docwriter::Document doc, std::optional<std::int32_t> layer,
                                 std::optional<std::int32_t> target) {
        const Bytes first = doc.bytes();
        const Bytes large = doc.version(LargeVersion).bytes();
        ASSERT_NE(first, large);
        const Imported expected = Import(first, layer, target);
        ASSERT_EQ(expected.result, 0);
        ASSERT_GT(expected.image.bytes.size(), 0u);
        const Imported imported = Import(large, layer, target);
        EXPECT_EQ(imported.result, 0);
        EXPECT_EQ(std::memcmp(&imported.image.pixels, &expected.image.pixels, sizeof expected.image.pixels), 0);
        EXPECT_EQ(imported.image.rowsReceived, expected.image.rowsReceived);
        EXPECT_TRUE(imported.image.bytes == expected.image.bytes) << "the pixels differ";
    }
};

struct CompositeCase {
    const char* name;
    std::uint16_t mode;
    std::uint16_t depth;
    std::int16_t channels;
    std::optional<std::int32_t> target;
};

const CompositeCase kComposites[] = {
    {"bitmap as its bits", BitmapMode, 1, 1, kPixelKindBitmap},
    {"bitmap to RGB", BitmapMode, 1, 1, kPixelKindRGB},
    {"grey 8", GreyMode, 8, 1, std::nullopt},
    {"indexed to RGB", IndexedMode, 8, 1, kPixelKindRGB},
    {"RGB 8 with alpha", RgbMode, 8, 4, std::nullopt},
    {"RGB 16 kept", RgbMode, 16, 3, std::nullopt},
    {"RGB 16 with alpha to RGBA 8", RgbMode, 16, 4, kPixelKindRGBA},
    {"CMYK of 5 channels to RGB", CmykMode, 8, 5, kPixelKindRGB},
    {"grey 32 with alpha to RGBA", GreyMode, 32, 2, kPixelKindRGBA},
    {"RGB 32", RgbMode, 32, 3, std::nullopt},
};

TEST_F(LargeDocuments, CompositesOfEveryDepthAndStorage) {
    for (const CompositeCase& c : kComposites) {
        // Raw rows, packed rows, and raw rows behind a byte-count table.
        for (const std::uint16_t compression : {Raw, Packed, std::uint16_t{2}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", compression " << compression);
            ExpectBothVersionsAlike(CompositeDocument(CompositeSource(c.mode, c.depth, 301, 4, c.channels), compression),
                                    std::nullopt, c.target);
        }
    }
}

// The kind the layer is offered as, and RGB with alpha.
const std::optional<std::int32_t> kLayerTargets[] = {std::nullopt, kPixelKindRGBA};

TEST_F(LargeDocuments, LayersWithMasksOfEveryDepthAndStorage) {
    const std::vector<std::uint16_t> storages[] = {
        {Raw}, {Packed}, {Zip}, {ZipPredicted}, {Packed, Zip, Raw, ZipPredicted, 2}};
    const SourceMask masks[] = {
        {{0, 4, 13, 12}, 90, false, false, true},  // absolute, inverted, reaching out of the layer
        {{1, 2, 5, 9}, 200, true, false, false},   // relative to the layer
        {{3, 3, 6, 6}, 0, false, true, false},     // disabled: passed over by its length
    };
    for (const std::uint16_t depth : {std::uint16_t{8}, std::uint16_t{16}, std::uint16_t{32}}) {
        // Documents of 16 and 32 bits keep their layers in the layer info, or in their layer block.
        for (const LayerPlace place : {LayerPlace::Info, LayerPlace::Block}) {
            if (depth == 8 && place == LayerPlace::Block) continue;
            for (const std::vector<std::uint16_t>& storage : storages) {
                for (const SourceMask& mask : masks) {
                    const Source source = LayerSource(RgbMode, depth, {2, 3, 11, 14}, {-1, 0, 1, 2, -2}, mask);
                    for (const std::optional<std::int32_t> target : kLayerTargets) {
                        SCOPED_TRACE(testing::Message() << "depth " << depth << ", in the "
                                                        << (place == LayerPlace::Info ? "info" : "block") << ", storage "
                                                        << storage.front() << ", mask " << &mask - masks);
                        ExpectBothVersionsAlike(LayerDocument(source, false, storage, place), 1, target);
                    }
                }
            }
        }
    }
}

TEST_F(LargeDocuments, GreyAndIndexedLayers) {
    for (const std::uint16_t mode : {GreyMode, IndexedMode}) {
        const Source source = LayerSource(mode, 8, {0, 0, 7, 9}, {-1, 0});
        ExpectBothVersionsAlike(LayerDocument(source, true, {Packed, Raw}), 1, std::nullopt);
    }
}

// A 16-bit row of 40,000 changing samples packs into more bytes than a 16-bit count can say.
TEST_F(LargeDocuments, PackedRowsLongerThanTheFirstVersionsCountsCanSay) {
    const Source composite = CompositeSource(RgbMode, 16, 40000, 2, 3);
    docwriter::Document doc = CompositeDocument(composite, Packed);
    EXPECT_THROW(doc.write(), std::length_error);
    const docwriter::Written written = doc.version(LargeVersion).write();
    const std::vector<std::size_t>& rows = written.layout.compositePlanes.at(0).row;
    ASSERT_GT(rows.at(1) - rows.at(0), 65535u);
    ExpectDelivered(written.bytes, std::nullopt, composite, std::nullopt, {kPixelKindRGB16, 3});

    const Source layer = LayerSource(RgbMode, 16, {0, 0, 2, 40000}, {0, 1, 2});
    ExpectDelivered(LayerDocument(layer, false, {Packed}).version(LargeVersion).bytes(), 1, layer, std::nullopt,
                    {kPixelKindRGB16, 3});
}

// A count no single read can take fails the import, and no buffer is asked for it.
TEST_F(LargeDocuments, ARowCountBeyondReachFailsTheImport) {
    docwriter::Document composite = CompositeDocument(CompositeSource(RgbMode, 8, 5, 3, 3), Packed);
    composite.version(LargeVersion).composite.counts[{1, 2}] = 0x80000000u;
    EXPECT_EQ(Import(composite.bytes(), std::nullopt, std::nullopt).result, kZelErr_ReadFailed);

    docwriter::Document layered = LayerDocument(LayerSource(RgbMode, 8, {0, 0, 3, 5}, {0, 1, 2}), false, {Packed});
    layered.version(LargeVersion).layerAt(1).channelAt(2).counts[0] = 0xFFFFFFFFu;
    EXPECT_EQ(Import(layered.bytes(), 1, std::nullopt).result, kZelErr_ReadFailed);
    EXPECT_LT(host.Counts().largestBlockRequested, std::int64_t{1} << 20);
}

// A document whose layer section ends just below 2 GB: the composite after it starts within the
// host's reach and runs beyond it. Only the bytes up to the reach are held.
struct FarDocument {
    hostapp::HeldPieces pieces;
    std::int64_t length = 0;
};

FarDocument CompositeAcrossTheReach(const docwriter::Document& doc, std::int64_t compositeBytesWithin) {
    const docwriter::Written written = doc.write();
    const docwriter::Layout& at = written.layout;
    const std::int64_t compositeStart = hostapp::kStreamReach - compositeBytesWithin;
    const auto cut = static_cast<std::ptrdiff_t>(at.composite);
    Bytes head(written.bytes.begin(), written.bytes.begin() + cut);
    const auto sectionLength = static_cast<std::uint64_t>(compositeStart) - at.layerSection;
    docwriter::Overwrite(head, at.layerSectionLength,
                         written.bytes.at(5) == LargeVersion ? docwriter::Be64(sectionLength)
                                                           : docwriter::Be32(static_cast<std::uint32_t>(sectionLength)));
    const Bytes within(written.bytes.begin() + cut,
                       written.bytes.begin() + cut + static_cast<std::ptrdiff_t>(compositeBytesWithin));
    FarDocument far;
    far.pieces = {{0, head}, {compositeStart, within}};
    far.length = compositeStart + static_cast<std::int64_t>(written.bytes.size() - at.composite);
    return far;
}

struct ReachCase {
    const char* name;
    std::uint32_t columns;
    std::uint32_t rows;
};

// Small, and large enough to be decoded in bands on worker threads.
const ReachCase kReachCases[] = {{"rows on the calling thread", 40, 6}, {"bands", 1400, 800}};

// Reads stop before the reach: the import fails without a read that would end beyond it, which the
// host counts as misuse; the layer, within reach, is read as from the whole document.
TEST_F(LargeDocuments, ACompositeRunningBeyondTheReachFailsAndItsLayersRead) {
    for (const ReachCase& c : kReachCases) {
        for (const std::uint16_t version : {std::uint16_t{1}, LargeVersion}) {
            SCOPED_TRACE(testing::Message() << c.name << ", version " << version);
            const Source composite = CompositeSource(RgbMode, 8, c.columns, c.rows, 3);
            docwriter::Document doc = CompositeDocument(composite, Raw);
            doc.version(version);
            const Source layer = LayerSource(RgbMode, 8, {1, 1, 4, 6}, {-1, 0, 1, 2});
            docwriter::Layer& stored = doc.addLayer(layer.bounds);
            for (const SourceChannel& channel : layer.channels) stored.channel(channel.id, docwriter::Plane(channel.samples), Packed);
            // Within reach: the compression word, then the first plane and half of the second.
            const std::int64_t within = 2 + std::int64_t{c.columns} * c.rows * 3 / 2;
            const FarDocument far = CompositeAcrossTheReach(doc, within);

            const Imported composited = ImportFrom(host.NewSparseStorage(far.pieces, far.length), std::nullopt, std::nullopt);
            EXPECT_EQ(composited.result, kZelErr_ReadFailed);
            EXPECT_EQ(composited.image.rowsReceived, 0);
            const Imported read = ImportFrom(host.NewSparseStorage(far.pieces, far.length), 0, std::nullopt);
            EXPECT_EQ(read.result, 0);
            EXPECT_EQ(CompareWithReference(read.image, layer, {kPixelKindRGBA, 4}), "");
        }
    }
}

}  // namespace
}  // namespace e2e
