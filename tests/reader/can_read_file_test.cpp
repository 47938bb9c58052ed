// The format check on a file specification: accepted, foreign and short files, and its refusals.
#include <gtest/gtest.h>

#include "tests/reader/reader_fixture.h"

namespace reader_test {
namespace {

using CanReadFile = ReaderTest;

// Asks the reader about a file by name. The name may be one given to AddMemoryFile or a path, and
// the specification lives only for the call.
ZelResult Check(IZelReader* reader, const std::string& name) {
    const hostapp::FileSpecification spec = hostapp::Host::MakeFileSpecification(name);
    return reader->CanReadFile(&spec, nullptr);
}

// The documents bounds (rows, columns) as a layer dictionary reports them.
std::vector<std::uint8_t> DocumentBounds(IZelReader* reader) {
    // Starts as null so that a refused call yields an empty vector, which fails the caller's
    // comparison, instead of a null dereference. The document needs at least one layer, since
    // layer 0 is asked for.
    IZelPropertyBag* bag = nullptr;
    EXPECT_EQ(reader->GetLayerProperties(0, nullptr, &bag), 0);
    if (bag == nullptr) return {};
    const hostapp::BagValue* value = static_cast<hostapp::PropertyBag*>(bag)->Find("kZelSelectorKey_docBounds");
    // Copied before the release, because the value belongs to the bag.
    std::vector<std::uint8_t> bytes = value != nullptr ? value->bytes : std::vector<std::uint8_t>{};
    bag->Release();
    return bytes;
}

// Copies the four fields as they lie in memory, so the result compares byte for byte with a stored
// rectangle value.
std::vector<std::uint8_t> Rectangle(std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right) {
    const std::int32_t fields[] = {top, left, bottom, right};
    std::vector<std::uint8_t> bytes(sizeof fields);
    std::memcpy(bytes.data(), fields, sizeof fields);
    return bytes;
}

TEST_F(CanReadFile, AnswersForEachKindOfFile) {
    docwriter::Document foreign = docwriter::Rgb8(2, 2);
    foreign.signature("IMBX");
    docwriter::Document version2 = docwriter::Rgb8(2, 2);
    version2.version(docwriter::LargeVersion);
    docwriter::Document version3 = docwriter::Rgb8(2, 2);
    version3.version(3);
    docwriter::Document version256 = docwriter::Rgb8(2, 2);
    // 256 is 0x0100, which would read as 1 with its two bytes exchanged, so this case depends on
    // the byte order of the version field.
    version256.version(256);
    // Cut to 26 bytes this document is still accepted and at 25 it is a failed read: the check
    // needs the whole header and nothing after it.
    const docwriter::Bytes whole = IndexedWithLayer().bytes();
    const struct {
        const char* name;
        docwriter::Bytes bytes;
        ZelResult result;
    } files[] = {
        {"whole.imb", whole, 0},
        {"header-only.imb", docwriter::Truncate(whole, 26), 0},
        {"foreign.imb", foreign.bytes(), kZelErr_NotThisFormat},
        {"version-2.imb", version2.bytes(), 0},
        {"version-3.imb", version3.bytes(), kZelErr_NotThisFormat},
        {"version-256.imb", version256.bytes(), kZelErr_NotThisFormat},
        {"short.imb", docwriter::Truncate(whole, 25), kZelErr_ReadFailed},
        {"empty.imb", {}, kZelErr_ReadFailed},
    };
    for (const auto& file : files) {
        host.AddMemoryFile(file.name, file.bytes);
        EXPECT_EQ(Check(reader, file.name), file.result) << file.name;
        // Checked after every file, refused ones included, so each way out of the check must close
        // its stream and release its objects.
        EXPECT_EQ(host.Counts().openStreams, 0) << file.name;
        EXPECT_EQ(host.Counts().liveObjects, 0) << file.name;
    }
    EXPECT_EQ(Check(reader, "/nonexistent/missing.imb"), hostapp::kNoSuchFile) << "the host's answer";
}

TEST_F(CanReadFile, AnAcceptedHeaderReplacesTheHeaderFields) {
    docwriter::Document parsed = docwriter::Rgb8(640, 480);
    parsed.addLayer({0, 0, 1, 1}).channel(0, Filled(1)).channel(1, Filled(1)).channel(2, Filled(1));
    ASSERT_EQ(SetDocument(parsed), 0);
    // Rgb8 takes columns first, while the bounds are top, left, bottom, right: 640 x 480 gives 0,
    // 0, 480, 640.
    ASSERT_EQ(DocumentBounds(reader), Rectangle(0, 0, 480, 640));

    docwriter::Document foreign = docwriter::Rgb8(7, 7);
    foreign.signature("XXXX");
    host.AddMemoryFile("foreign", foreign.bytes());
    ASSERT_EQ(Check(reader, "foreign"), kZelErr_NotThisFormat);
    EXPECT_EQ(DocumentBounds(reader), Rectangle(0, 0, 480, 640)) << "a refused header changes nothing";

    host.AddMemoryFile("other", docwriter::Rgb8(100, 50).bytes());
    ASSERT_EQ(Check(reader, "other"), 0);
    // The new header's size shows up in a dictionary of the earlier document's layer: the check
    // writes the header fields but leaves the parsed layers, as "other" has none of its own.
    EXPECT_EQ(DocumentBounds(reader), Rectangle(0, 0, 50, 100));
}

}  // namespace
}  // namespace reader_test
