// Running one import through the module, and reading off where it differs from the reference.
#include "tests/e2e/import_fixture.h"

#include <sstream>

namespace e2e {
namespace {

// Blocks filled with these bytes show any delivered byte that no channel and no clearing wrote.
constexpr std::uint8_t kBlockFills[] = {0x00, 0xFF};

// Writes nothing when the values agree, so an empty stream means that no difference has been found
// so far.
void CompareField(std::ostringstream& out, const char* name, std::int64_t got, std::int64_t expected) {
    if (got != expected) out << name << " " << got << ", expected " << expected << "; ";
}

}  // namespace

// Runs one import on a reader that is already set up and does not release it, so callers can
// import again. The sink lives on the stack, and its count must fall to 0 here, or the plug-in
// would hold a pointer to a dead object.
Imported ImportTest::ReadInto(IZelReader* reader, std::optional<std::int32_t> target) {
    hostapp::CollectingSink sink(host);
    sink.targetKind = target;
    Imported imported;
    imported.result = reader->ReadIntoReceptor(&sink, &zel_id::kPixelSink);
    imported.image = sink.Image();
    EXPECT_EQ(sink.Release(), 0u) << "the plug-in kept a sink reference";
    return imported;
}

void ImportTest::ExpectImport(IZelReader* reader, std::optional<std::int32_t> target, const Source& source,
                              const Delivered& delivered) {
    const Imported imported = ReadInto(reader, target);
    EXPECT_EQ(imported.result, 0);
    EXPECT_EQ(CompareWithReference(imported.image, source, delivered), "");
}

// Takes over the caller's storage reference and releases it on both paths, also when no reader
// could be created.
Imported ImportTest::ImportFrom(IZelUnknown* storage, std::optional<std::int32_t> layer,
                                std::optional<std::int32_t> target) {
    Imported imported;
    IZelReader* reader = Create<IZelReader>(zel_id::kReader);
    if (reader == nullptr) {
        storage->Release();
        ADD_FAILURE() << "no reader";
        return imported;
    }
    imported.result = reader->SetStorage(storage);
    // Given up before the import starts, so the reader has to live on its own reference to the
    // storage.
    storage->Release();
    if (imported.result == 0 && layer) imported.result = Select(reader, *layer);
    // The first failing step leaves its code in the result and the later steps are skipped; the
    // image then stays empty.
    if (imported.result == 0) imported = ReadInto(reader, target);
    reader->Release();
    // Checked only after the reader is released, since it may rightly hold the storage until then.
    EXPECT_TRUE(host.Clean()) << host.Describe();
    EXPECT_EQ(module.canUnloadNow(), 0);
    return imported;
}

Imported ImportTest::ImportSelected(const docwriter::Bytes& bytes,
                                    const std::function<void(IZelPropertyBag*)>& select,
                                    std::optional<std::int32_t> target) {
    Imported imported;
    IZelReader* reader = Create<IZelReader>(zel_id::kReader);
    if (reader == nullptr) {
        ADD_FAILURE() << "no reader";
        return imported;
    }
    IZelUnknown* storage = host.NewMemoryStorage(bytes);
    imported.result = reader->SetStorage(storage);
    storage->Release();
    // The bag is made, filled and released even if SetStorage failed, which keeps its release on
    // one path; only SelectLayer is skipped.
    hostapp::PropertyBag* selection = host.NewBag();
    select(selection);
    if (imported.result == 0) imported.result = reader->SelectLayer(selection);
    selection->Release();
    if (imported.result == 0) imported = ReadInto(reader, target);
    reader->Release();
    EXPECT_TRUE(host.Clean()) << host.Describe();
    EXPECT_EQ(module.canUnloadNow(), 0);
    return imported;
}

void ImportTest::ExpectDelivered(const docwriter::Bytes& bytes, std::optional<std::int32_t> layer,
                                 const Source& source, std::optional<std::int32_t> target,
                                 const Delivered& delivered) {
    for (const std::uint8_t fill : kBlockFills) {
        SCOPED_TRACE(testing::Message() << "blocks filled with " << int{fill});
        // Has to be set before the import, because blocks are filled when they are handed out. A
        // byte left unwritten that should be 0x00 passes with the first fill and is caught with
        // 0xFF.
        host.SetBlockFill(fill);
        const Imported imported = Import(bytes, layer, target);
        // Ends the helper at once, so after a failed import the second fill is not tried.
        ASSERT_EQ(imported.result, 0);
        ASSERT_TRUE(imported.image.ended);
        EXPECT_EQ(CompareWithReference(imported.image, source, delivered), "");
    }
}

// Returns an empty string for a match and otherwise a description of what differs. The image's
// measures and colour table come first, and the bytes are compared only if those agree.
std::string CompareWithReference(const hostapp::CollectedImage& image, const Source& source,
                                 const Delivered& delivered) {
    std::ostringstream out;
    const PixelDescription& pixels = image.pixels;
    CompareField(out, "rows", pixels.rows, static_cast<std::int64_t>(source.bounds.Height()));
    CompareField(out, "columns", pixels.columns, static_cast<std::int64_t>(source.bounds.Width()));
    CompareField(out, "pixelKind", pixels.pixelKind, delivered.kind);
    CompareField(out, "samplesPerPixel", pixels.samplesPerPixel, delivered.samples);
    CompareField(out, "bitsPerSample", pixels.bitsPerSample, ExpectedBitsPerSample(delivered));
    CompareField(out, "rowBytes", pixels.rowBytes, ExpectedRowBytes(source, delivered));
    // An image of no bytes has no block to offer rows from.
    const bool empty = std::int64_t{pixels.rows} * pixels.rowBytes == 0;
    CompareField(out, "rowsReceived", image.rowsReceived, empty ? 0 : pixels.rows);
    if (const std::optional<ExpectedTable> table = ExpectedColorTable(source, delivered)) {
        CompareField(out, "colorCount", pixels.colorCount, table->count);
        // All 256 entries are compared, also those beyond the colour count, so a two-colour table
        // must have the expected values in the other 254 as well.
        for (int j = 0; j < 256; ++j) {
            const ColorEntry& entry = pixels.colorEntries[j];
            const ColorEntry16& want = table->entries[j];
            if (entry.red != want[0] || entry.green != want[1] || entry.blue != want[2]) {
                out << "colour entry " << j << " is " << entry.red << "," << entry.green << "," << entry.blue
                    << ", expected " << want[0] << "," << want[1] << "," << want[2] << "; ";
                // One wrong entry is reported; a shifted table would otherwise fill the message
                // with hundreds.
                break;
            }
        }
    }
    // With a wrong size or row length, the row and byte positions worked out below would mean
    // nothing.
    if (!out.str().empty()) return out.str();

    const docwriter::Bytes expected = ExpectedPixels(source, delivered);
    // Equal sizes are needed before the loop, which indexes both arrays with the same i.
    if (image.bytes.size() != expected.size()) {
        out << image.bytes.size() << " bytes delivered, expected " << expected.size();
        return out.str();
    }
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.rowBytes);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (image.bytes[i] == expected[i]) continue;
        // With rows of 39 bytes, i = 80 is reported as row 2, byte 2. An image of no bytes does
        // not get here, so the division by rowBytes is not reached with zero.
        out << "row " << i / rowBytes << " byte " << i % rowBytes << " is " << int{image.bytes[i]} << ", expected "
            << int{expected[i]};
        std::size_t wrong = 0;
        // Counting can start at i because the bytes before it matched. The total tells a single
        // stray byte from an image that is wrong throughout.
        for (std::size_t j = i; j < expected.size(); ++j) wrong += image.bytes[j] != expected[j];
        out << " (" << wrong << " bytes differ)";
        break;
    }
    return out.str();
}

}  // namespace e2e
