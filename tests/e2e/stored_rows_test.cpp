// Rows stored as a writer would not store them: runs cut at the row's end, rows whose runs end
// early, rows behind a table that are shorter or longer than the row. Each row starts at its own
// byte count, whatever the row before it held.
#include <optional>
#include <vector>

#include "tests/e2e/import_fixture.h"

namespace e2e {
namespace {

using docwriter::Bytes;

constexpr std::uint32_t kColumns = 6;

struct StoredRow {
    Bytes stored;
    Bytes decoded;  // worked out by hand
};

// Packed rows (compression 1) of a 6-pixel 8-bit channel.
const std::vector<StoredRow> kPackedRows = {
    {{0x02, 0x41, 0x42, 0x43, 0xFE, 0x44}, {0x41, 0x42, 0x43, 0x44, 0x44, 0x44}},
    {{0x80, 0x55}, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55}},              // 0x80 repeats too
    {{0x07, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6}},              // literal cut at the end
    {{0x00, 0x09, 0xFB, 0x0A}, {0x09, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A}},  // repeat cut at the end
    {{0xFE, 0x07}, {0x07, 0x07, 0x07, 0, 0, 0}},                       // runs end early
    {{0x04, 0x01, 0x02}, {0x01, 0x02, 0, 0, 0, 0}},                    // literal lacks bytes
    {{0xFF}, {0, 0, 0, 0, 0, 0}},                                      // repeat lacks its byte
    {{}, {0, 0, 0, 0, 0, 0}},                                          // no bytes at all
    {{0x05, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}},
};

// Rows behind a table but stored raw (a word above 1; in a layer above 3, as 2 and 3 are zip
// streams there): taken as they are.
const std::vector<StoredRow> kTabledRawRows = {
    {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
    {{7, 8, 9}, {7, 8, 9, 0, 0, 0}},                               // shorter than the row
    {{10, 11, 12, 13, 14, 15, 16, 17}, {10, 11, 12, 13, 14, 15}},  // longer than the row
    {{18, 19, 20, 21, 22, 23}, {18, 19, 20, 21, 22, 23}},
};

struct Storing {
    std::uint16_t compression;       // of the composite
    std::uint16_t layerCompression;  // of a layer channel
    const std::vector<StoredRow>& rows;
};
const Storing kStorings[] = {{docwriter::Packed, docwriter::Packed, kPackedRows}, {2, 4, kTabledRawRows}};

// A greyscale source whose one channel holds the decoded rows.
Source DecodedSource(const std::vector<StoredRow>& rows, docwriter::Rect bounds) {
    Source source;
    source.mode = docwriter::GreyMode;
    source.depth = 8;
    source.bounds = bounds;
    SourceChannel channel{0, {}, {}};
    for (const StoredRow& row : rows) {
        channel.samples.insert(channel.samples.end(), row.decoded.begin(), row.decoded.end());
    }
    source.channels.push_back(channel);
    return source;
}

class StoredRows : public ImportTest {};

TEST_F(StoredRows, CompositeRowsDecodeAsStored) {
    for (const auto& [compression, layerCompression, rows] : kStorings) {
        SCOPED_TRACE(testing::Message() << "compression " << compression);
        const auto height = static_cast<std::uint32_t>(rows.size());
        docwriter::Document doc = docwriter::Grey(kColumns, height);
        doc.composite.planes = {docwriter::Plane(Bytes(kColumns * height, 0))};
        doc.composite.compression = compression;
        for (std::size_t r = 0; r < rows.size(); ++r) doc.composite.storedRows[{0, r}] = rows[r].stored;
        const Source source = DecodedSource(rows, {0, 0, static_cast<std::int32_t>(height), kColumns});
        ExpectDelivered(doc.bytes(), std::nullopt, source, std::nullopt, {kPixelKindIndexed, 1});
    }
}

TEST_F(StoredRows, LayerRowsDecodeAsStoredAndTheNextChannelStartsAfterThem) {
    for (const auto& [compositeCompression, compression, rows] : kStorings) {
        SCOPED_TRACE(testing::Message() << "compression " << compression);
        const auto height = static_cast<std::int32_t>(rows.size());
        const docwriter::Rect bounds = {1, 2, 1 + height, 2 + static_cast<std::int32_t>(kColumns)};
        docwriter::Document doc = docwriter::Grey(10, 12);
        doc.composite.planes = {docwriter::Plane(Bytes(120, 0))};
        docwriter::Layer& layer = doc.addLayer(bounds).transparencyProtected();
        docwriter::Channel& grey = layer.addChannel(0, docwriter::Plane(Bytes(kColumns * rows.size(), 0)), compression);
        for (std::size_t r = 0; r < rows.size(); ++r) grey.storedRows[r] = rows[r].stored;
        // A transparency channel after the edited one: it is found only if the rows were passed correctly.
        Source source = DecodedSource(rows, bounds);
        SourceChannel transparency{docwriter::Transparency, {}, {}};
        for (std::size_t i = 0; i < kColumns * rows.size(); ++i) {
            transparency.samples.push_back(static_cast<std::uint16_t>((i * 29 + 3) % 256));
        }
        layer.channel(docwriter::Transparency, docwriter::Plane(transparency.samples), docwriter::Packed);
        source.channels.push_back(transparency);
        ExpectDelivered(doc.bytes(), 0, source, std::nullopt, {kPixelKindIndexedAlpha, 2});
    }
}

}  // namespace
}  // namespace e2e
