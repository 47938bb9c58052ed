// Documents from the writer compared with bytes worked out by hand.
#include "tests/support/document_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace docwriter {
namespace {

// Builds expected bytes part by part in file order. A nested {1, 2, 3} becomes those three bytes,
// because a braced list prefers the element constructor. A run of equal bytes needs parentheses:
// Bytes(6, 0) is six zeros, while Bytes{6, 0} is two bytes.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// Copies the characters alone, with no length byte, terminator or padding, so tests that expect a
// counted or padded name have to spell those bytes out.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Takes the half-open range from..to, so Slice(bytes, 12, 14) gives two bytes. It does not check
// the range: callers must keep from <= to <= bytes.size(). The casts are there because iterator
// arithmetic takes a signed offset.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Runs to the last byte, so a comparison with the result also fails when the document has
// something extra at its end.
Bytes From(const Bytes& bytes, std::size_t from) { return Slice(bytes, from, bytes.size()); }

// A section with no content is still written, as a 4-byte length word of zero.
const Bytes kEmptySection = Be32(0);

// Fixes the smallest layout that the offsets in the later tests build on: a header of
// 4+2+6+2+4+4+2+2 = 26 bytes, then length words at 26, 30 and 34, then the composite at 38.
TEST(DocumentWriter, PlainDocumentHasHeaderEmptySectionsAndCompressionWord) {
    // The factory takes width before height, but the header stores rows first, so Rgb8(4, 3) gives
    // Be32(3) and then Be32(4). No planes were set, so the compression word stands alone with no
    // samples after it.
    const Bytes expected = Join({Text("IMBD"), Be16(1), Bytes(6, 0), Be16(3), Be32(3), Be32(4), Be16(8), Be16(3),
                                 kEmptySection, kEmptySection, kEmptySection, Be16(Raw)});
    EXPECT_EQ(Rgb8(4, 3).bytes(), expected);
}

// The setters take values without checking them against each other or against a sensible document,
// which lets callers build broken headers. The values have distinct bytes or a high top bit, so a
// swapped byte order or a narrowed field would show.
TEST(DocumentWriter, HeaderFieldsTakeAnyValue) {
    Document doc = Grey(1, 1);
    doc.signature("ABCD").version(2).reserved({1, 2, 3, 4, 5, 6}).channels(128).rows(0x01020304)
        .columns(0x80000000).depth(16).mode(0xFFFF);
    const Bytes expected = Join({Text("ABCD"), Be16(2), {1, 2, 3, 4, 5, 6}, Be16(128), Be32(0x01020304),
                                 Be32(0x80000000), Be16(16), Be16(0xFFFF)});
    // Compares the 26 header bytes alone, because what follows them is not the subject here.
    EXPECT_EQ(Slice(doc.bytes(), 0, 26), expected);
}

// The channel count sits at offset 12, after the signature (4), version (2) and reserved bytes
// (6). It is worked out when the document is written, so planes replaced after Rgb8() still count:
// four planes give 4 although the mode has three colours.
TEST(DocumentWriter, ChannelFieldFollowsPlanesUnlessSet) {
    Document doc = Rgb8(1, 1);
    doc.composite.planes = {Bytes{1}, Bytes{2}, Bytes{3}, Bytes{4}};
    EXPECT_EQ(Slice(doc.bytes(), 12, 14), Be16(4));
    // From here the set value wins over the four planes, which lets a test write a header that
    // disagrees with its samples.
    doc.channels(2);
    EXPECT_EQ(Slice(doc.bytes(), 12, 14), Be16(2));
}

// The table is planar, with 256 reds, then 256 greens, then 256 blues. The first two planes run in
// opposite directions and the third is constant, so interleaved or swapped planes could not give
// the same bytes.
TEST(DocumentWriter, ColorTableIsThreePlanesOf256) {
    Bytes red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<std::uint8_t>(i);
        green[i] = static_cast<std::uint8_t>(255 - i);
        blue[i] = 7;
    }
    Document doc = Indexed(1, 1);
    doc.colorTable(red, green, blue);
    const Written written = doc.write();
    EXPECT_EQ(written.layout.colorModeLength, 26u);
    EXPECT_EQ(written.layout.colorModeData, 30u);
    // The length word at 26 holds 768, and the table fills 30 to 798, which is where the next
    // section's length word must start.
    EXPECT_EQ(Slice(written.bytes, 26, 30 + 768), Join({Be32(768), red, green, blue}));
    EXPECT_EQ(written.layout.resourcesLength, 30u + 768);
}

// Sets the four edits of a section in one expression. An empty optional leaves that part to the
// writer: no length means it is computed, no content means the content the document already has,
// and no cut means nothing is dropped.
Section Edits(std::optional<std::uint32_t> length, std::optional<Bytes> content, Bytes extra,
              std::optional<std::size_t> cut) {
    Section section;
    section.length = length;
    section.content = std::move(content);
    section.extra = std::move(extra);
    section.cut = cut;
    return section;
}

// One set of edits, with the bytes it must produce for its section.
struct SectionCase {
    std::string what;
    Section edits;
    Bytes expected;  // the colour-mode section: length word and bytes
};

// A computed length follows the bytes that are really written, after extra bytes and cuts. A given
// length is written as it is and does not change how many bytes follow.
TEST(DocumentWriter, SectionEdits) {
    // Two content bytes and one extra byte give a computed length of 3. Cutting the 768-byte table
    // to 10 gives a length of 10, but with the length set to 768 and a cut of 2, the word still
    // says 768 while two bytes follow.
    const SectionCase cases[] = {
        {"content", Edits({}, Bytes{1, 2, 3}, {}, {}), Join({Be32(3), {1, 2, 3}})},
        {"length that lies", Edits(100, Bytes{1}, {}, {}), Join({Be32(100), {1}})},
        {"extra after the content", Edits({}, Bytes{1, 2}, {9}, {}), Join({Be32(3), {1, 2, 9}})},
        {"cut content", Edits({}, {}, {}, 10), Join({Be32(10), Bytes(10, 1)})},
        {"cut with a length that lies", Edits(768, {}, {}, 2), Join({Be32(768), {1, 1}})},
    };
    for (const SectionCase& section : cases) {
        Document doc = Indexed(1, 1);
        // The table is all ones, so the cases without content of their own show that the bytes
        // that are cut come from it.
        doc.colorTable(Bytes(256, 1), Bytes(256, 1), Bytes(256, 1));
        doc.colorModeData = section.edits;
        const Written written = doc.write();
        const Bytes rest = Join({kEmptySection, kEmptySection, Be16(Raw)});
        EXPECT_EQ(From(written.bytes, 26), Join({section.expected, rest})) << section.what;
        // The next section starts after the bytes really written, not where the length word
        // points. With a stated length of 100 and one byte of content, it starts at 26 + 4 + 1 =
        // 31.
        EXPECT_EQ(written.layout.resourcesLength, 26 + section.expected.size()) << section.what;
    }
}

// One resource with the whole block expected for it, from the signature to the pad byte.
struct ResourceCase {
    std::string what;
    Resource resource;
    Bytes expected;  // the block
};

// Fills a resource with a fixed id of 1000, so that the cases differ in name, data, signature and
// size field alone.
Resource Block(Bytes data, std::string name, std::string signature = "IMBR",
               std::optional<std::uint32_t> sizeField = {}) {
    Resource resource;
    resource.id = 1000;
    resource.data = std::move(data);
    resource.name = std::move(name);
    resource.signature = std::move(signature);
    resource.sizeField = sizeField;
    return resource;
}

// A block is signature, id, counted name, data size and data. The name together with its length
// byte is padded to an even size, and so is the data, but the size field states the length before
// padding.
TEST(DocumentWriter, ResourceBlockPadsNameAndData) {
    const Bytes head = Join({Text("IMBR"), Be16(1000)});
    // The length byte counts towards the name's padding: "a" takes 1 + 1 = 2 bytes and needs no
    // pad, while "ab" takes 3 and gets a zero. One byte of data is stored as {7, 0} with a size of
    // 1. A size field of 99 changes neither the data nor its pad.
    const ResourceCase cases[] = {
        {"empty name and data", Block({}, ""), Join({head, {0, 0}, Be32(0)})},
        {"odd name, odd data", Block({7}, "a"), Join({head, {1, 'a'}, Be32(1), {7, 0}})},
        {"even name, even data", Block({7, 8}, "ab"), Join({head, {2, 'a', 'b', 0}, Be32(2), {7, 8}})},
        {"name of 3, data of 3", Block({7, 8, 9}, "abc"), Join({head, {3, 'a', 'b', 'c'}, Be32(3), {7, 8, 9, 0}})},
        {"size that lies", Block({7}, "", "IMBR", 99), Join({head, {0, 0}, Be32(99), {7, 0}})},
        {"other signature", Block({}, "", "ABCD"), Join({Text("ABCD"), Be16(1000), {0, 0}, Be32(0)})},
    };
    for (const ResourceCase& block : cases) {
        Document doc = Grey(1, 1);
        // The assignment replaces the whole resource that was just added, so name, signature and
        // size field reach the document although the call passes id and data alone.
        doc.resource(block.resource.id, block.resource.data) = block.resource;
        const Written written = doc.write();
        ASSERT_EQ(written.layout.resourceBlocks.size(), 1u) << block.what;
        EXPECT_EQ(written.layout.resourceBlocks[0], 34u) << block.what;
        // The section length at 30 counts the padded block, even where the block's own size field
        // says something else.
        EXPECT_EQ(Slice(written.bytes, 30, 34), Be32(static_cast<std::uint32_t>(block.expected.size())))
            << block.what;
        EXPECT_EQ(Slice(written.bytes, 34, 34 + block.expected.size()), block.expected) << block.what;
    }
}

// Blocks come out in the order of the calls. Guides set one after another share a block, while a
// second resolution adds another block and leaves the first in place.
TEST(DocumentWriter, ResolutionAndGuidesBlocks) {
    Document doc = Grey(1, 1);
    doc.resolution(72.5).guide(320, 0).guide(160, 1).resolutionFixed(-72 * 65536);
    const Written written = doc.write();
    // Resolutions are 16.16 fixed point: 72.5 * 65536 = 0x00488000. The same value is written for
    // both directions.
    const Bytes resolution = Join({Be32(0x00488000), Be16(1), Be16(1), Be32(0x00488000), Be16(1), Be16(1)});
    // The fixed-point setter takes the raw 32-bit number, so -72 * 65536 is stored in two's
    // complement as 0xFFB80000.
    const Bytes negative = Join({Be32(0xFFB80000), Be16(1), Be16(1), Be32(0xFFB80000), Be16(1), Be16(1)});
    // Sixteen bytes come before the guides, and a guide takes five: a 4-byte position and a
    // direction byte. Two guides make 16 + 10 = 26.
    const Bytes guides = Join({Be32(1), Bytes(8, 0), Be32(2), Be32(320), {0}, Be32(160), {1}});
    const Bytes expected = Join({Text("IMBR"), Be16(1005), {0, 0}, Be32(16), resolution,  //
                                 Text("IMBR"), Be16(1032), {0, 0}, Be32(26), guides,      //
                                 Text("IMBR"), Be16(1005), {0, 0}, Be32(16), negative});
    EXPECT_EQ(Slice(written.bytes, 30, 34 + expected.size()), Join({Be32(static_cast<std::uint32_t>(expected.size())), expected}));
    // A block has 12 bytes around its data when the name is empty (4 + 2 + 2 + 4), so the first
    // takes 12 + 16 = 28 and the second 12 + 26 = 38.
    EXPECT_EQ(written.layout.resourceBlocks, (std::vector<std::size_t>{34, 34 + 28, 34 + 28 + 38}));
}

// A count that was set survives a guide added after it, and the size field still follows the bytes
// really stored.
TEST(DocumentWriter, GuideCountIsIndependentOfEntries) {
    Document doc = Grey(1, 1);
    doc.guideCount(300).guide(33, 0);
    const Written written = doc.write();
    // 12 + 4 + 5 = 21 bytes of data, so a pad byte follows.
    const Bytes expected = Join({Text("IMBR"), Be16(1032), {0, 0}, Be32(21), Be32(1), Bytes(8, 0), Be32(300),
                                 Be32(33), {0}, {0}});
    EXPECT_EQ(Slice(written.bytes, 30, 34 + expected.size()), Join({Be32(static_cast<std::uint32_t>(expected.size())), expected}));
}

// Works through one complete layer, so that the positions in the layout can be checked against a
// record counted by hand.
TEST(DocumentWriter, LayerRecordWithMaskAndPaddedName) {
    Document doc = Rgb8(2, 2);
    // Rectangles are top, left, bottom, right. The layer and its mask are both 2 by 2 here, so
    // each channel needs four samples.
    Layer& layer = doc.addLayer({0, 0, 2, 2}).name("Back").opacity(200);
    layer.channel(Transparency, Bytes{1, 2, 3, 4});
    layer.userMask({1, 1, 3, 3}, Bytes{9, 8, 7, 6}).defaultColor(255).inverted();
    const Written written = doc.write();

    // The channel ids are signed 16-bit numbers, so -1 and -2 appear as 0xFFFF and 0xFFFE. Each
    // length is 6: the 2-byte compression word and four samples. The 36 bytes of supplementary
    // data are mask 4 + 20, blending ranges 4 and name 8.
    const Bytes record = Join({Be32(0), Be32(0), Be32(2), Be32(2), Be16(2),  //
                               Be16(0xFFFF), Be32(6), Be16(0xFFFE), Be32(6),  //
                               Text("IMBRnorm"), {200, 0, 0, 0}, Be32(36),    //
                               Be32(20), Be32(1), Be32(1), Be32(3), Be32(3), {255, 0x04, 0, 0},
                               Be32(0),                                       //
                               {4, 'B', 'a', 'c', 'k', 0, 0, 0}});
    const Bytes channels = Join({Be16(Raw), {1, 2, 3, 4}, Be16(Raw), {9, 8, 7, 6}});
    // The info length is 2 for the count, 82 for the record and 12 for the channels, which makes
    // 96. The section length adds the 4 bytes of the info length word, which makes 100. No global
    // mask info follows, since the document has no tagged blocks.
    const Bytes expected = Join({Be32(4 + 2 + 82 + 12), Be32(2 + 82 + 12), Be16(1), record, channels, Be16(Raw)});
    // Stops the test if the hand count itself is off, because the offsets below depend on it.
    ASSERT_EQ(record.size(), 82u);
    EXPECT_EQ(From(written.bytes, 34), expected);

    const Layout& at = written.layout;
    EXPECT_EQ(at.layerSectionLength, 34u);
    EXPECT_EQ(at.layerInfoLength, 38u);
    EXPECT_EQ(at.layerCount, 42u);
    ASSERT_EQ(at.layers.size(), 1u);
    const LayerLayout& l = at.layers[0];
    // The record starts at 44. The channel entries come 18 bytes later, after the rectangle (16)
    // and the channel count (2), and two entries of 6 bytes lead to the blend signature at 74.
    EXPECT_EQ(l.record, 44u);
    EXPECT_EQ(l.channelEntries, 62u);
    EXPECT_EQ(l.blendSignature, 74u);
    EXPECT_EQ(l.supplementaryLength, 86u);
    EXPECT_EQ(l.supplementary, 90u);
    // The mask data position is that of its length word, so it equals the start of the
    // supplementary data. Its 4 + 20 bytes lead to 114.
    EXPECT_EQ(l.maskData, 90u);
    EXPECT_EQ(l.blendingRanges, 114u);
    EXPECT_EQ(l.name, 118u);
    EXPECT_EQ(l.recordEnd, 126u);
    EXPECT_EQ(at.layerChannelData, 126u);
    EXPECT_EQ(l.channelData, 126u);
    ASSERT_EQ(l.channels.size(), 2u);
    EXPECT_EQ(l.channels[1].start, 132u);
    EXPECT_EQ(l.channels[1].rows, 134u);
    // The mask channel starts at 132 with its compression word. Rows of two bytes follow at 134
    // and 136.
    EXPECT_EQ(l.channels[1].row, (std::vector<std::size_t>{134, 136}));
    EXPECT_EQ(l.channels[1].end, 138u);
    EXPECT_EQ(at.composite, 138u);
    // The composite is just its compression word, so the document ends two bytes after 138.
    EXPECT_EQ(at.end, written.bytes.size());
}

// An edit applied to a fresh layer, with the supplementary data it must produce.
struct SupplementaryCase {
    std::string what;
    std::function<void(Layer&)> edit;
    Bytes expected;  // from the supplementary data length word to the end of the record
};

// Without edits the supplementary data has 12 bytes: a mask length of zero, a blending range
// length of zero, and an empty name padded to 4.
TEST(DocumentWriter, SupplementaryDataVariants) {
    const Bytes noMask = Be32(0);
    const Bytes noRanges = Be32(0);
    const Bytes noName = {0, 0, 0, 0};
    // The name field, length byte included, is padded to a multiple of 4: "abc" fills 4 bytes and
    // "abcde" grows from 6 to 8. Mask data is 20 bytes by default: rectangle 16, colour, flags and
    // two more. A data length of 36 fills up with zeros and one of 17 cuts after the colour, while
    // a set length word leaves the 20 bytes alone.
    const SupplementaryCase cases[] = {
        {"defaults", [](Layer&) {}, Join({Be32(12), noMask, noRanges, noName})},
        {"name of 3 fills the field", [](Layer& l) { l.name("abc"); },
         Join({Be32(12), noMask, noRanges, {3, 'a', 'b', 'c'}})},
        {"name of 5 pads to 8", [](Layer& l) { l.name("abcde"); },
         Join({Be32(16), noMask, noRanges, {5, 'a', 'b', 'c', 'd', 'e', 0, 0}})},
        {"name length byte that lies", [](Layer& l) { l.name("ab").nameLengthByte(200); },
         Join({Be32(12), noMask, noRanges, {200, 'a', 'b', 0}})},
        {"blending ranges of 6 bytes", [](Layer& l) { l.blendingRanges({1, 2, 3, 4, 5, 6}); },
         Join({Be32(18), noMask, Be32(6), {1, 2, 3, 4, 5, 6}, noName})},
        {"mask data of 36", [](Layer& l) { l.maskData({1, 2, 3, 4}).dataLength(36).relative().disabled(); },
         Join({Be32(48), Be32(36), Be32(1), Be32(2), Be32(3), Be32(4), {0, 0x03}, Bytes(18, 0), noRanges, noName})},
        {"mask data of 17 cuts the flags", [](Layer& l) { l.maskData({1, 2, 3, 4}).defaultColor(9).dataLength(17); },
         Join({Be32(29), Be32(17), Be32(1), Be32(2), Be32(3), Be32(4), {9}, noRanges, noName})},
        {"mask length word that lies", [](Layer& l) { l.maskData({}).flags(0xFF).lengthField(0xFFFFFFFF); },
         Join({Be32(32), Be32(0xFFFFFFFF), Bytes(16, 0), {0, 0xFF, 0, 0}, noRanges, noName})},
        {"second part", [](Layer& l) { l.maskData({1, 2, 3, 4}).secondRect({5, 6, 7, 8}).secondDefaultColor(255).secondFlags(4); },
         Join({Be32(48), Be32(36), Be32(1), Be32(2), Be32(3), Be32(4), {0, 0, 4, 255}, Be32(5), Be32(6), Be32(7),
               Be32(8), noRanges, noName})},
        // The parameter byte and a density take the place of the two zeros.
        {"user density without a second part", [](Layer& l) { l.maskData({1, 2, 3, 4}).userDensity(128); },
         Join({Be32(32), Be32(20), Be32(1), Be32(2), Be32(3), Be32(4), {0, 0x10, 0x01, 128}, noRanges, noName})},
        {"every parameter after the second part, in the order of the bits",
         [](Layer& l) {
             // The calls are out of order on purpose, because the stored order is fixed by the
             // bits of the parameter byte: user density (1), user feather (2), vector density (4),
             // vector feather (8). The second part comes before them although it is set last. The
             // size is 36 + 1 + 1 + 8 + 1 + 8 = 55; densities take one byte and feathers a
             // big-endian double.
             l.maskData({1, 2, 3, 4}).vectorFeather(2.5).userDensity(9).vectorDensity(7).userFeather(1.0).secondRect({});
         },
         Join({Be32(67), Be32(55), Be32(1), Be32(2), Be32(3), Be32(4), {0, 0x10, 0, 0}, Bytes(16, 0), {0x0F, 9},
               Be32(0x3FF00000), Be32(0), {7}, Be32(0x40040000), Be32(0), noRanges, noName})},
        {"data length cuts the parameters", [](Layer& l) { l.maskData({}).userDensity(9).vectorDensity(7).dataLength(20); },
         Join({Be32(32), Be32(20), Bytes(16, 0), {0, 0x10, 0x05, 9}, noRanges, noName})},
        {"extra bytes", [](Layer& l) { l.extraSupplementary({7, 7}); },
         Join({Be32(14), noMask, noRanges, noName, {7, 7}})},
        {"length that lies", [](Layer& l) { l.supplementaryLength(4); }, Join({Be32(4), noMask, noRanges, noName})},
        {"verbatim", [](Layer& l) { l.supplementary({0, 0, 0, 0}); }, Join({Be32(4), {0, 0, 0, 0}})},
        {"none at all", [](Layer& l) { l.supplementary({}); }, Be32(0)},
    };
    for (const SupplementaryCase& variant : cases) {
        Document doc = Rgb8(1, 1);
        // The edit runs on the layer inside the document, whose rectangle is empty and which has
        // no channels, so nothing but the supplementary data varies.
        variant.edit(doc.addLayer({}));
        const Written written = doc.write();
        const LayerLayout& layer = written.layout.layers.at(0);
        // The range starts at the length word, so both a stated length and the bytes behind it are
        // compared.
        EXPECT_EQ(Slice(written.bytes, layer.supplementaryLength, layer.recordEnd), variant.expected) << variant.what;
    }
}

// Protected transparency and hidden each set one flag bit and combine to 0x03. Calling flags()
// gives the byte directly, as the second layer does with 0xF0.
TEST(DocumentWriter, RecordFieldsAndFlags) {
    Document doc = Rgb8(1, 1);
    doc.addLayer({-1, -2, 3, 4}).blendSignature("XXXX").blendMode("mul ").clipping(2).transparencyProtected()
        .hidden().filler(0xEE);
    doc.addLayer({}).flags(0xF0).opacity(0);
    const Written written = doc.write();
    const LayerLayout& first = written.layout.layers.at(0);
    // Coordinates are signed: -1 and -2 are stored as 0xFFFFFFFF and 0xFFFFFFFE. The record ends
    // this part with a channel count of 0.
    EXPECT_EQ(Slice(written.bytes, first.record, first.channelEntries),
              Join({Be32(0xFFFFFFFF), Be32(0xFFFFFFFE), Be32(3), Be32(4), Be16(0)}));
    EXPECT_EQ(Slice(written.bytes, first.blendSignature, first.supplementaryLength),
              Join({Text("XXXXmul "), {255, 2, 0x03, 0xEE}}));
    const LayerLayout& second = written.layout.layers.at(1);
    // Records follow each other without padding, and the pixel data of the layers comes after the
    // last record.
    EXPECT_EQ(second.record, first.recordEnd);
    // Skips the 8 bytes of signature and blend key, leaving opacity, clipping, flags and filler.
    EXPECT_EQ(Slice(written.bytes, second.blendSignature + 8, second.supplementaryLength), (Bytes{0, 0, 0xF0, 0}));
}

// An edit applied to one channel, with the bytes it must be stored as, compression word included.
struct ChannelCase {
    std::string what;
    std::function<void(Channel&)> edit;
    Bytes expected;  // the channel's stored data
};

// The channel has 2 rows of 3 samples: a run of equal bytes and a row without runs, so both forms
// of packing appear.
TEST(DocumentWriter, LayerChannelEncodings) {
    // In packed rows 0xFE is -2 and repeats the next byte 3 times, while 2 means that 3 literal
    // bytes follow. Two and four bytes are therefore the counts in the table. Verbatim data
    // replaces even the compression word, and a channel without samples keeps the word alone.
    const ChannelCase cases[] = {
        {"raw", [](Channel&) {}, Join({Be16(Raw), {5, 5, 5, 1, 2, 3}})},
        {"packed", [](Channel& c) { c.compression = Packed; },
         Join({Be16(Packed), Be16(2), Be16(4), {0xFE, 5}, {2, 1, 2, 3}})},
        {"other word keeps raw rows with a table", [](Channel& c) { c.compression = 4; },
         Join({Be16(4), Be16(3), Be16(3), {5, 5, 5, 1, 2, 3}})},
        {"stored row and count override",
         [](Channel& c) {
             c.compression = Packed;
             // Replaces the packed bytes of row 1. The table entry follows the replacement and
             // becomes 2.
             c.storedRows[1] = {0x80, 0x55};
             // Changes the table entry of row 0 and nothing else: it says 7 while two bytes are
             // stored.
             c.counts[0] = 7;
         },
         Join({Be16(Packed), Be16(7), Be16(2), {0xFE, 5}, {0x80, 0x55}})},
        {"longer stored row in raw data", [](Channel& c) { c.storedRows[0] = {1, 2, 3, 4}; },
         Join({Be16(Raw), {1, 2, 3, 4}, {1, 2, 3}})},
        {"verbatim data", [](Channel& c) { c.data = Bytes{0, 9}; }, {0, 9}},
        {"no samples", [](Channel& c) { c.plane = {}; }, Be16(Raw)},
    };
    for (const ChannelCase& channel : cases) {
        Document doc = Grey(3, 2);
        // Rows are 12 - 10 = 2 and columns 23 - 20 = 3, so the channel takes its size from the
        // layer's rectangle and not from its position.
        Layer& layer = doc.addLayer({10, 20, 12, 23});
        channel.edit(layer.addChannel(0, Bytes{5, 5, 5, 1, 2, 3}));
        const Written written = doc.write();
        const LayerLayout& at = written.layout.layers.at(0);
        // The length in the entry counts the compression word and the table as well as the rows,
        // so six raw samples give 8.
        EXPECT_EQ(Slice(written.bytes, at.channelEntries, at.channelEntries + 6),
                  Join({Be16(0), Be32(static_cast<std::uint32_t>(channel.expected.size()))}))
            << channel.what;
        EXPECT_EQ(Slice(written.bytes, at.channels.at(0).start, at.channels.at(0).end), channel.expected)
            << channel.what;
    }
}

// The stored bytes of a zlib stream, inflated; `size` is what the stream must give.
Bytes Inflated(const Bytes& stream, std::size_t size) {
    // The buffer has one spare byte. A stream that gives one byte too many then shows up as a
    // longer result, and one that gives still more fails with an error from uncompress.
    Bytes bytes(size + 1);
    // uncompress reads this as the room available and overwrites it with the number of bytes it
    // produced.
    uLongf produced = static_cast<uLongf>(bytes.size());
    EXPECT_EQ(uncompress(bytes.data(), &produced, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    // Drops the unused tail, so a stream that gives too little makes the result shorter than
    // expected.
    bytes.resize(produced);
    return bytes;
}

// Samples for one depth and compression, with the bytes the stream must inflate to. Comparing
// inflated bytes keeps the test independent of how zlib chose to compress them.
struct ZipCase {
    std::string what;
    std::uint16_t depth;
    std::uint16_t compression;
    Plane plane;  // 2 rows of 3
    Bytes rows;   // what the stream inflates to, worked out by hand
};

// A zip channel holds one stream for its rows together and has no table of row counts. Prediction
// is applied before compression and starts afresh on each row.
TEST(DocumentWriter, ZipChannelsHoldOneStreamOfTheirRows) {
    const std::vector<float> levels = {1.0f, 0.5f, -2.0f, 0.25f, 0.25f, 0.0f};
    // At 8 bits, 1, 2, 250 becomes 1, 1, 248. At 16 bits the differences are taken on whole
    // samples and wrap: 0x0001 - 0x1236 = 0xEDCB, and 0x0000 - 0xFFFF = 0x0001. At 32 bits a row
    // is regrouped by byte position first, so the difference runs on across the groups: 0x80 -
    // 0xC0 wraps to 0xC0.
    const ZipCase cases[] = {
        {"raw rows", 8, Zip, Bytes{5, 5, 5, 1, 2, 3}, {5, 5, 5, 1, 2, 3}},
        {"8 bits predicted: differences within each row", 8, ZipPredicted, Bytes{5, 5, 5, 1, 2, 250},
         {5, 0, 0, 1, 1, 248}},
        {"16 bits predicted on big-endian samples", 16, ZipPredicted, {0x1234, 0x1236, 0x0001, 0, 0xFFFF, 0x0000},
         {0x12, 0x34, 0x00, 0x02, 0xED, 0xCB, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x01}},
        {"32 bits raw: big-endian levels", 32, Zip, levels,
         {0x3F, 0x80, 0, 0, 0x3F, 0x00, 0, 0, 0xC0, 0x00, 0, 0, 0x3E, 0x80, 0, 0, 0x3E, 0x80, 0, 0, 0, 0, 0, 0}},
        // Regrouped 3F 3F C0 | 80 00 00 | 00 00 00 | 00 00 00, then differences over the row.
        {"32 bits predicted: bytes regrouped, then differences", 32, ZipPredicted, levels,
         {0x3F, 0x00, 0x81, 0xC0, 0x80, 0, 0, 0, 0, 0, 0, 0,
          0x3E, 0x00, 0xC2, 0x80, 0x00, 0x80, 0, 0, 0, 0, 0, 0}},
    };
    for (const ZipCase& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc = Grey(3, 2, c.depth);
        doc.addLayer({10, 20, 12, 23}).channel(0, c.plane, c.compression);
        const Written written = doc.write();
        const ChannelLayout& channel = written.layout.layers.at(0).channels.at(0);
        EXPECT_EQ(Slice(written.bytes, channel.start, channel.start + 2), Be16(c.compression));
        // The stream starts right after the compression word.
        EXPECT_EQ(channel.rows, channel.start + 2) << "no table";
        EXPECT_EQ(Inflated(Slice(written.bytes, channel.rows, channel.end), c.rows.size()), c.rows);
    }
}

// With the layers moved into a tagged block, the ordinary layer info is left empty, and the count,
// record and channel data become the content of that block.
TEST(DocumentWriter, LayersInATaggedBlockAfterTheGlobalMaskInfo) {
    Document doc = Grey(1, 1, 16);
    doc.taggedBlock("abcd", {7, 7, 7});
    // Fixes the place of the layer block between its neighbours. The layer itself is added later
    // and still ends up here.
    doc.layersInBlock("Ly16");
    doc.taggedBlock("last", {}).signature = "XXXX";
    doc.addLayer({0, 0, 1, 1}).channel(0, {0x0102});
    const Written written = doc.write();
    const Layout& at = written.layout;
    EXPECT_EQ(Slice(written.bytes, at.layerSection, at.layerSection + 8), Join({Be32(0), Be32(0)}))
        << "an empty layer info and an empty global mask info";
    EXPECT_EQ(at.globalMaskInfo, at.layerSection + 4);
    // The layer block is listed among the tagged blocks, in the order of the calls.
    ASSERT_EQ(at.taggedBlocks.size(), 3u);
    EXPECT_EQ(Slice(written.bytes, at.taggedBlocks[0], at.taggedBlocks[1]),
              Join({Text("IMBRabcd"), Be32(3), {7, 7, 7, 0}}));
    EXPECT_EQ(at.layerBlockData, at.taggedBlocks[1] + 12);
    EXPECT_EQ(at.layerCount, at.layerBlockData);
    EXPECT_EQ(at.layers.at(0).record, at.layerBlockData + 2);
    // Counts from the layer count to the last sample: 2 + 52 for the record + 4 for the channel =
    // 58. The block's length word must say the same.
    const std::size_t length = at.layers.at(0).channels.at(0).end - at.layerBlockData;
    EXPECT_EQ(Slice(written.bytes, at.taggedBlocks[1], at.layerBlockData),
              Join({Text("IMBRLy16"), Be32(static_cast<std::uint32_t>(length))}));
    EXPECT_EQ(Slice(written.bytes, at.layers[0].channelData, at.layers[0].channels[0].end),
              Join({Be16(Raw), {0x01, 0x02}}));
    // The content of a tagged block is padded to a multiple of 4 outside its stated length, so 58
    // bytes take up 60 and the next block starts there.
    EXPECT_EQ(at.taggedBlocks[2], at.layerBlockData + (length + 3) / 4 * 4);
    EXPECT_EQ(Slice(written.bytes, at.taggedBlocks[2], at.composite), Join({Text("XXXXlast"), Be32(0)}));
}

// The large version widens the section, layer info and channel lengths to 8 bytes, the row counts
// to 4, and the lengths of blocks signed "IMB8" to 8; the global mask info and record lengths keep 4.
TEST(DocumentWriter, LargeVersionWidensLengthsAndCounts) {
    Document doc = Grey(3, 1);
    doc.version(LargeVersion);
    doc.composite.planes = {Bytes{5, 5, 5}};
    doc.composite.compression = Packed;
    doc.addLayer({0, 0, 1, 3}).channel(0, Bytes{5, 5, 5}, Packed);
    doc.taggedBlock("note", {1, 2, 3}).signature = "IMB8";
    doc.taggedBlock("tail", {9});
    // The row count takes 4 bytes here, which makes the channel 2 + 4 + 2 = 8 bytes long. The
    // composite holds the same row with the same compression, so these bytes serve for both.
    const Bytes channel = Join({Be16(Packed), Be32(2), {0xFE, 5}});
    const Bytes record = Join({Be32(0), Be32(0), Be32(1), Be32(3), Be16(1), Be16(0), Be64(channel.size()),
                               Text("IMBRnorm"), {255, 0, 0, 0}, Be32(12), Be32(0), Be32(0), {0, 0, 0, 0}});
    const Bytes info = Join({Be16(1), record, channel});
    // Begins with an empty global mask info, which keeps its 4-byte length. The two blocks differ
    // in signature, so one has an 8-byte length and the other a 4-byte length in the same
    // document.
    const Bytes blocks = Join({Be32(0), Text("IMB8note"), Be64(3), {1, 2, 3, 0}, Text("IMBRtail"), Be32(1), {9, 0, 0, 0}});
    const Bytes section = Join({Be64(info.size()), info, blocks});
    const Written written = doc.write();
    EXPECT_EQ(From(written.bytes, 34), Join({Be64(section.size()), section, channel}));
    // The header, colour-mode data and resources still end at 34, so the first two sections keep
    // 4-byte lengths. The 8-byte section length leads to 42, and the 8-byte info length to 50.
    EXPECT_EQ(written.layout.layerSection, 42u);
    EXPECT_EQ(written.layout.layerCount, 50u);
    EXPECT_EQ(written.layout.layers.at(0).channels.at(0).rows, written.layout.layers[0].channels[0].start + 6);
    EXPECT_EQ(written.layout.compositePlanes.at(0).row, (std::vector<std::size_t>{written.layout.composite + 6}));
}

// The width of a tagged block's length depends on the version and the signature together. In
// version 1 a block signed "IMB8" still gets 4 bytes.
TEST(DocumentWriter, OnlyTheLargeVersionGivesIMB8BlocksLongLengthsAndItsLayerBlockIsOne) {
    for (const std::uint16_t version : {std::uint16_t{1}, LargeVersion}) {
        SCOPED_TRACE(version);
        const bool large = version == LargeVersion;
        Document doc = Grey(1, 1, 16);
        doc.version(version);
        doc.taggedBlock("note", {7}).signature = "IMB8";
        doc.layersInBlock("Ly16");
        const Written written = doc.write();
        const Layout& at = written.layout;
        ASSERT_EQ(at.taggedBlocks.size(), 2u);
        EXPECT_EQ(Slice(written.bytes, at.taggedBlocks[0], at.taggedBlocks[1]),
                  Join({Text("IMB8note"), large ? Be64(1) : Be32(1), {7, 0, 0, 0}}));
        // With no layers the block holds a layer count of zero, which is its 2 bytes of content.
        // The writer picks the signature of this block from the version.
        EXPECT_EQ(Slice(written.bytes, at.taggedBlocks[1], at.layerBlockData),
                  Join({Text(large ? "IMB8Ly16" : "IMBRLy16"), large ? Be64(2) : Be32(2)}));
    }
}

// A value too large for its field raises an error when the document is written, so it is not
// silently shortened. The large version moves the limit for the fields it widens.
TEST(DocumentWriter, CountsAndLengthsThatDoNotFitTheirWidthAreRefused) {
    Document first = Grey(2, 1);
    first.composite.planes = {Bytes{1, 2}};
    first.composite.compression = Packed;
    // 0x10000 is one more than a 2-byte count can hold, and it fits once the counts have 4 bytes.
    first.composite.counts[{0, 0}] = 0x10000;
    EXPECT_THROW(first.write(), std::length_error);
    first.version(LargeVersion);
    EXPECT_NO_THROW(first.write());
    Document large = Grey(2, 1);
    large.version(LargeVersion);
    large.colorModeData.length = std::uint64_t{1} << 32;
    EXPECT_THROW(large.write(), std::length_error) << "the colour-mode data keeps a 4-byte length";
    // The edit must be taken back first, or the next write would fail for the old reason.
    large.colorModeData.length.reset();
    large.layerSection.length = std::uint64_t{1} << 32;
    EXPECT_NO_THROW(large.write());
}

// A wrong channel length changes the entry and not the data, so later channels and layers keep
// their places.
TEST(DocumentWriter, ChannelLengthFieldAndLayersFollowEachOther) {
    Document doc = Grey(1, 1);
    Layer& first = doc.addLayer({0, 0, 1, 2});
    first.addChannel(0, Bytes{1, 2}).lengthField = 1000;
    first.channel(-3, Bytes{3, 4}, Packed);
    doc.addLayer({0, 0, 1, 1}).channel(0, Bytes{5});
    const Written written = doc.write();
    const Layout& at = written.layout;
    // The second channel has 2 bytes of compression word, 2 of table and 3 of packed row, which
    // makes 7. The first one really has 4 bytes, though its entry says 1000.
    EXPECT_EQ(Slice(written.bytes, at.layers[0].channelEntries, at.layers[0].blendSignature),
              Join({Be16(0), Be32(1000), Be16(0xFFFD), Be32(7)}));
    EXPECT_EQ(at.layers[0].channelData, at.layerChannelData);
    EXPECT_EQ(Slice(written.bytes, at.layerChannelData, at.composite),
              Join({Be16(Raw), {1, 2}, Be16(Packed), Be16(3), {1, 3, 4}, Be16(Raw), {5}}));
    // The first layer takes 4 + 7 = 11 bytes of channel data. The second layer's row follows its
    // own compression word, at 11 + 2 = 13.
    EXPECT_EQ(at.layers[1].channelData, at.layerChannelData + 11);
    EXPECT_EQ(at.layers[1].channels[0].row, (std::vector<std::size_t>{at.layerChannelData + 13}));
}

// The mask rectangle is 1 row of 6 columns inside a 4 by 4 layer, so a channel sized by the layer
// would need 16 samples and not 6.
TEST(DocumentWriter, MaskChannelHasTheMaskRectanglesSize) {
    Document doc = Grey(4, 4);
    Layer& layer = doc.addLayer({0, 0, 4, 4});
    layer.userMask({2, 8, 3, 14}, Bytes{1, 1, 1, 1, 1, 1}, Packed).relative();
    const Written written = doc.write();
    const ChannelLayout& mask = written.layout.layers.at(0).channels.at(0);
    // 0xFB is -5 and repeats the next byte 6 times, so the whole mask row packs into 2 bytes.
    EXPECT_EQ(Slice(written.bytes, mask.start, mask.end), Join({Be16(Packed), Be16(2), {0xFB, 1}}));
    layer.channelAt(0).plane = Bytes(16, 1);  // the layer's size, not the mask's
    EXPECT_THROW(doc.bytes(), std::invalid_argument);
}

// Which size the channel with id -3 must have depends on whether the layer's mask data has a
// second part.
TEST(DocumentWriter, SecondMaskChannelHasTheSecondRectanglesSize) {
    Document doc = Grey(4, 4);
    Layer& layer = doc.addLayer({0, 0, 4, 4});
    layer.userMask({0, 0, 1, 1}, Bytes{9});
    layer.secondMask({1, 1, 2, 4}, Bytes{1, 2, 3}).secondDefaultColor(255);
    layer.channel(SecondMask, Bytes(16, 5));  // after the part exists, a second -3 still has its size
    EXPECT_THROW(doc.bytes(), std::invalid_argument);
    // Replaces the 16 samples with the 3 that a rectangle of 1 row by 3 columns asks for, after
    // which the same document can be written.
    layer.channelAt(2).plane = Bytes{4, 5, 6};
    const Written written = doc.write();
    const LayerLayout& at = written.layout.layers.at(0);
    EXPECT_EQ(Slice(written.bytes, at.channels.at(1).start, at.channels.at(1).end), Join({Be16(Raw), {1, 2, 3}}));
    // The second part makes the mask data 36 bytes. The second flags and second default colour
    // stand before the second rectangle, so 255 is the last of the four single bytes.
    EXPECT_EQ(Slice(written.bytes, at.maskData, at.blendingRanges),
              Join({Be32(36), Be32(0), Be32(0), Be32(1), Be32(1), {0, 0, 0, 255}, Be32(1), Be32(1), Be32(2), Be32(4)}));

    // Without a second part, -3 has the layer's size; a second mask alone brings an empty first rectangle.
    Document other = Grey(4, 4);
    other.addLayer({0, 0, 1, 2}).channel(SecondMask, Bytes{7, 8});
    other.addLayer({0, 0, 1, 1}).secondMask({0, 0, 1, 1}, Bytes{6});
    const Written two = other.write();
    EXPECT_EQ(Slice(two.bytes, two.layout.layers[0].channels[0].start, two.layout.layers[0].channels[0].end),
              Join({Be16(Raw), {7, 8}}));
    // The length says 36, and the 20 zeros after it are the empty first rectangle and the four
    // single bytes. The second rectangle would come next.
    EXPECT_EQ(Slice(two.bytes, two.layout.layers[1].maskData, two.layout.layers[1].maskData + 24),
              Join({Be32(36), Bytes(20, 0)}));
}

// Blocks in a layer record follow each other without padding, unlike the tagged blocks after the
// layers. A block of 5 bytes therefore puts the next one at an odd distance.
TEST(DocumentWriter, RecordBlocksFollowTheNameUnpadded) {
    Document doc = Rgb8(1, 1);
    Layer& layer = doc.addLayer({}).name("abcde");
    layer.block("odd1", {1, 2, 3, 4, 5}).fill(200).clipsAsGroup(false).knockout();
    // A section divider grows with what it is given: the kind alone takes 4 bytes, a blend key
    // with its signature adds 8, and a sub-kind adds 4, which makes 16. The second call also
    // replaces the block's key with "Lgrn".
    layer.sectionDivider(ClosedGroup, "mul ", 7).sectionDivider(GroupEnd, std::nullopt, std::nullopt, "Lgrn");
    // The length in front counts UTF-16 units and not characters. The last character needs the
    // surrogate pair D83D DE00, so three characters give a count of 4. The two extra bytes follow
    // the text and count towards the block: 4 + 8 + 2 = 14.
    layer.unicodeName(u"A\u00e9\U0001F600", {0, 0});
    RecordBlock& large = layer.addBlock("big8", {9});
    // In a layer record this signature brings an 8-byte length even though the document is version
    // 1, which differs from the rule for tagged blocks. The signature is set before the next block
    // is added, so nothing relies on the reference staying valid after that.
    large.signature = "IMB8";
    // States 0x10000 bytes where none follow. The extra byte comes directly after the length word.
    layer.addBlock("lies", {}).lengthField = 0x10000;
    layer.extraSupplementary({0xEE});
    const Written written = doc.write();
    const LayerLayout& at = written.layout.layers.at(0);

    const Bytes name = {5, 'a', 'b', 'c', 'd', 'e', 0, 0};
    const Bytes blocks = Join({Text("IMBRodd1"), Be32(5), {1, 2, 3, 4, 5},                                  //
                               Text("IMBRLfil"), Be32(4), {200, 0, 0, 0},                                   //
                               Text("IMBRLclb"), Be32(4), {0, 0, 0, 0},                                     //
                               Text("IMBRLkno"), Be32(4), {1, 0, 0, 0},                                     //
                               Text("IMBRLgrp"), Be32(16), Be32(2), Text("IMBRmul "), Be32(7),              //
                               Text("IMBRLgrn"), Be32(4), Be32(3),                                          //
                               Text("IMBRLnam"), Be32(14), Be32(4), {0, 'A', 0, 0xE9, 0xD8, 0x3D, 0xDE, 0x00},
                               {0, 0},                                                                      //
                               Text("IMB8big8"), Be32(0), Be32(1), {9},                                     //
                               Text("IMBRlies"), Be32(0x10000)});
    EXPECT_EQ(Slice(written.bytes, at.name, at.recordEnd), Join({name, blocks, {0xEE}}));
    const std::size_t first = at.name + name.size();
    // A block takes 12 bytes plus its content, so the 5-byte one ends at 17. "big8" takes 8 + 8 +
    // 1 = 17 because of its wider length.
    EXPECT_EQ(at.blocks, (std::vector<std::size_t>{first, first + 17, first + 33, first + 49, first + 65, first + 93,
                                                   first + 109, first + 135, first + 152}));
    EXPECT_EQ(Slice(written.bytes, at.supplementaryLength, at.supplementary),
              Be32(static_cast<std::uint32_t>(at.recordEnd - at.supplementary)));
}

// Group records have an empty rectangle and one channel for transparency and for each colour. Each
// of those is just a compression word, so its length is 2.
TEST(DocumentWriter, GroupRecordsHaveNoPixels) {
    Document doc = Rgb8(2, 2);
    // The end marker goes in before the layers of its group, and the group's own record after
    // them. The writer does not pair them up: the second group below has no marker.
    doc.groupEnd();
    doc.addLayer({0, 0, 1, 1}).channel(0, Bytes{1});
    doc.group("Group", "mul ").opacity(128).fill(10);
    doc.group("Pass", "pass", ClosedGroup);
    const Written written = doc.write();
    const Layout& at = written.layout;
    ASSERT_EQ(at.layers.size(), 4u);
    const Bytes noPixels = Join({Be32(0), Be32(0), Be32(0), Be32(0), Be16(4), Be16(0xFFFF), Be32(2), Be16(0),
                                 Be32(2), Be16(1), Be32(2), Be16(2), Be32(2)});
    const struct {
        std::size_t layer;
        Bytes blend;  // signature to the supplementary length
        Bytes rest;   // the name and the blocks
    } cases[] = {
        {0, Join({Text("IMBRnorm"), {255, 0, 0, 0}}),
         Join({{14}, Text("</Layer group>"), {0}, Text("IMBRLgrp"), Be32(4), Be32(3)})},
        {2, Join({Text("IMBRmul "), {128, 0, 0, 0}}),
         Join({{5}, Text("Group"), {0, 0}, Text("IMBRLgrp"), Be32(12), Be32(1), Text("IMBRmul "), Text("IMBRLfil"),
               Be32(4), {10, 0, 0, 0}})},
        {3, Join({Text("IMBRpass"), {255, 0, 0, 0}}),
         Join({{4}, Text("Pass"), {0, 0, 0}, Text("IMBRLgrp"), Be32(12), Be32(2), Text("IMBRpass")})},
    };
    for (const auto& c : cases) {
        const LayerLayout& layer = at.layers[c.layer];
        EXPECT_EQ(Slice(written.bytes, layer.record, layer.blendSignature), noPixels) << c.layer;
        EXPECT_EQ(Slice(written.bytes, layer.blendSignature, layer.supplementaryLength), c.blend) << c.layer;
        EXPECT_EQ(Slice(written.bytes, layer.name, layer.recordEnd), c.rest) << c.layer;
        EXPECT_EQ(layer.channels.size(), 4u);
    }
    // The count is the number of colours plus transparency: 1 + 1 for grey and 4 + 1 for CMYK.
    EXPECT_EQ(Grey(1, 1).groupEnd().channelCount(), 2u);
    EXPECT_EQ(Cmyk8(1, 1).group("G").channelCount(), 5u);
}

// The record is built like that of a group, with five empty channels in CMYK. The blocks given
// keep their order and get no padding, so the one of 3 bytes is followed directly by the next
// signature.
TEST(DocumentWriter, AdjustmentLayersHaveNoPixelsAndTheirBlocksInOrder) {
    Document doc = Cmyk8(2, 2);
    doc.adjustmentLayer("Bright", {{"Abcd", {1, 2, 3}}, {"Abri", {4, 5, 6, 7, 8}}}).opacity(100);
    const Written written = doc.write();
    const LayerLayout& at = written.layout.layers.at(0);
    const Bytes noPixels = Join({Be32(0), Be32(0), Be32(0), Be32(0), Be16(5), Be16(0xFFFF), Be32(2), Be16(0), Be32(2),
                                 Be16(1), Be32(2), Be16(2), Be32(2), Be16(3), Be32(2)});
    EXPECT_EQ(Slice(written.bytes, at.record, at.blendSignature), noPixels);
    EXPECT_EQ(Slice(written.bytes, at.blendSignature, at.supplementaryLength), Join({Text("IMBRnorm"), {100, 0, 0, 0}}));
    EXPECT_EQ(Slice(written.bytes, at.name, at.recordEnd),
              Join({{6}, Text("Bright"), {0}, Text("IMBRAbcd"), Be32(3), {1, 2, 3}, Text("IMBRAbri"), Be32(5),
                    {4, 5, 6, 7, 8}}));
}

// Two calls add two blocks with the same id. The first uses the defaults for the version, both
// names and the last number.
TEST(DocumentWriter, VersionInfoResource) {
    Document doc = Grey(1, 1);
    doc.versionInfo(false).versionInfo(true, 2, u"w", u"", 9);
    const Written written = doc.write();
    ASSERT_EQ(written.layout.resourceBlocks.size(), 2u);
    // A string is a 4-byte count of UTF-16 units followed by the units. The data is 4 + 1 + 30 +
    // 30 + 4 = 69 bytes, which is odd, so a pad byte follows the block.
    const Bytes first = Join({Be32(1), {0}, Utf16String(u"Imbrel writer"), Utf16String(u"Imbrel reader"), Be32(1)});
    EXPECT_EQ(Slice(written.bytes, written.layout.resourceBlocks[0], written.layout.resourceBlocks[1]),
              Join({Text("IMBR"), Be16(1057), {0, 0}, Be32(static_cast<std::uint32_t>(first.size())), first, {0}}));
    EXPECT_EQ(Utf16String(u"Imbrel writer").size(), 4u + 26);
    // An empty string is its zero count alone, which brings the data to 4 + 1 + 6 + 4 + 4 = 19
    // bytes and also needs a pad.
    const Bytes second = Join({Be32(2), {1}, Be32(1), {0, 'w'}, Be32(0), Be32(9)});
    EXPECT_EQ(Slice(written.bytes, written.layout.resourceBlocks[1], written.layout.layerSectionLength),
              Join({Text("IMBR"), Be16(1057), {0, 0}, Be32(19), second, {0}}));
}

// Layer info is written when there are layers, but also when a count or a layer info length was
// set on a document without layers.
TEST(DocumentWriter, LayerCountAndLayerInfoEdits) {
    Document three = Rgb8(1, 1);
    three.addLayer({});
    three.addLayer({});
    three.addLayer({});
    // A negative count is written as given, and the three records are still there.
    three.layerCount(-3);
    Written written = three.write();
    EXPECT_EQ(Slice(written.bytes, written.layout.layerCount, written.layout.layerCount + 2), Be16(0xFFFD));
    EXPECT_EQ(written.layout.layers.size(), 3u);

    Document none = Rgb8(1, 1);
    none.layerCount(0);
    EXPECT_EQ(Slice(none.bytes(), 34, 46), Join({Be32(6), Be32(2), Be16(0), Be16(Raw)}));

    Document lying = Rgb8(1, 1);
    lying.layerInfo.length = 10;
    lying.layerSection.extra = {1, 2, 3};
    // The layer info states 10 bytes but holds only the 2-byte count. The section length counts
    // what is really there: 4 + 2 + 3 = 9.
    EXPECT_EQ(From(lying.bytes(), 34), Join({Be32(9), Be32(10), Be16(0), {1, 2, 3}, Be16(Raw)}));
}

// Colour is blended over white as colour * alpha / max + max - alpha, rounded to the nearest
// value. The alpha plane is then stored unchanged after the colours.
TEST(DocumentWriter, MattedCompositeIsColourOverWhiteThenAlphaWithANegatedCount) {
    Document grey = Grey(5, 1);
    grey.addLayer({0, 0, 1, 1}).channel(0, Bytes{1});
    grey.mattedComposite({Bytes{0, 100, 200, 255, 0}}, Bytes{0, 255, 100, 128, 128});
    Written written = grey.write();
    EXPECT_EQ(Slice(written.bytes, written.layout.layerCount, written.layout.layerCount + 2), Be16(0xFFFF));
    // For colour 200 at alpha 100, 200 * 100 / 255 + 155 = 233.4, stored as 233. Alpha 0 gives
    // white whatever the colour, and full alpha keeps the colour.
    EXPECT_EQ(From(written.bytes, written.layout.composite),
              Join({Be16(Raw), {255, 100, 233, 255, 127}, {0, 255, 100, 128, 128}}));

    // At 16 bits, with the layers in their block, where the count is written.
    Document deep = Grey(3, 1, 16);
    deep.layersInBlock("Ly16");
    deep.addLayer({0, 0, 1, 1}).channel(0, {7});
    deep.addLayer({0, 0, 1, 1}).channel(0, {8});
    // The maximum is 65535 at this depth: 1000 * 30000 / 65535 + 35535 = 35992.8, stored as 35993.
    // Two layers make the count -2.
    deep.mattedComposite({Plane{1000, 0, 65535}}, Plane{30000, 32768, 1});
    written = deep.write();
    EXPECT_EQ(Slice(written.bytes, written.layout.layerCount, written.layout.layerCount + 2), Be16(0xFFFE));
    EXPECT_EQ(From(written.bytes, written.layout.composite),
              Join({Be16(Raw), Be16(35993), Be16(32767), Be16(65535), Be16(30000), Be16(32768), Be16(1)}));

    // A count given is written as it is.
    grey.layerCount(1);
    written = grey.write();
    EXPECT_EQ(Slice(written.bytes, written.layout.layerCount, written.layout.layerCount + 2), Be16(1));
}

// The counts of all planes stand together before the first sample, in plane order, unlike layer
// channels, which have a word and a table each. Edits are keyed by plane and row.
TEST(DocumentWriter, CompositePlanesShareOneWordAndOneTable) {
    Document packed = Rgb8(3, 1);
    packed.composite.planes = {Bytes{1, 1, 1}, Bytes{1, 2, 3}, Bytes{4, 4, 4}};
    packed.composite.compression = Packed;
    packed.composite.storedRows[{2, 0}] = {0x80, 0x04};
    packed.composite.counts[{1, 0}] = 9;
    Written written = packed.write();
    // This refers into written, so the checks that use it have to come before written is assigned
    // again below.
    const Layout& at = written.layout;
    EXPECT_EQ(From(written.bytes, at.composite),
              Join({Be16(Packed), Be16(2), Be16(9), Be16(2), {0xFE, 1}, {2, 1, 2, 3}, {0x80, 0x04}}));
    EXPECT_EQ(at.compositeTable, at.composite + 2);
    ASSERT_EQ(at.compositePlanes.size(), 3u);
    EXPECT_EQ(at.compositePlanes[1].table, at.composite + 4);
    // The table takes 3 * 2 = 6 bytes after the compression word, so the samples start at 8. The
    // first plane packs into 2 bytes and the second into 4, which puts them at 10 and 14. The
    // count of 9 set for the second plane moves nothing.
    EXPECT_EQ(at.compositePlanes[1].start, at.composite + 10);
    EXPECT_EQ(at.compositePlanes[2].row, (std::vector<std::size_t>{at.composite + 14}));

    Document raw = Rgb8(2, 2);
    raw.composite.planes = {Bytes{1, 2, 3, 4}, Bytes{5, 6, 7, 8}, Bytes{9, 10, 11, 12}};
    written = raw.write();
    EXPECT_EQ(From(written.bytes, written.layout.composite),
              Join({Be16(Raw), {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}));
    EXPECT_EQ(written.layout.compositePlanes[2].row, (std::vector<std::size_t>{written.layout.composite + 10,
                                                                              written.layout.composite + 12}));

    Document verbatim = Rgb8(2, 2);
    verbatim.composite.data = Bytes{};
    // Empty verbatim data drops the compression word as well, leaving the 26 header bytes and
    // three length words of 4.
    EXPECT_EQ(verbatim.bytes().size(), 38u);
}

// One row of samples at some depth, with the bytes it must be stored as.
struct DepthCase {
    std::string what;
    std::uint16_t depth;
    std::uint32_t width;
    Plane samples;
    std::uint16_t compression;
    Bytes stored;  // the one row
};

// Samples are packed from the highest bit down, and the row is filled up with zero bits to a whole
// byte. Packing into runs works on these bytes and not on the samples.
TEST(DocumentWriter, SamplesArePackedToTheDepth) {
    // At 3 bits, 7, 0, 5 is 111 000 101, which fills E2 and leaves a single 1 for 0x80. At 16
    // bits, two samples of 0x0101 are four equal bytes, so they pack as 0xFD 0x01. Samples given
    // as Bytes are widened at 16 bits, so 0x12 becomes 00 12.
    const DepthCase cases[] = {
        {"1 bit, most significant first", 1, 10, {1, 0, 1, 0, 0, 1, 0, 1, 1, 1}, Raw, {0xA5, 0xC0}},
        {"2 bits", 2, 3, {3, 0, 2}, Raw, {0xC8}},
        {"3 bits across a byte", 3, 3, {7, 0, 5}, Raw, {0xE2, 0x80}},
        {"4 bits", 4, 3, {0xA, 0x5, 0xF}, Raw, {0xA5, 0xF0}},
        {"8 bits keep the low byte", 8, 2, {0x1FF, 0x02}, Raw, {0xFF, 0x02}},
        {"8 bits from narrow samples", 8, 2, Bytes{0xFF, 0x02}, Raw, {0xFF, 0x02}},
        {"16 bits big-endian", 16, 2, {0x1234, 0xABCD}, Raw, {0x12, 0x34, 0xAB, 0xCD}},
        {"16 bits from narrow samples", 16, 2, Bytes{0x12, 0x34}, Raw, {0x00, 0x12, 0x00, 0x34}},
        {"16 bits packed as bytes", 16, 2, {0x0101, 0x0101}, Packed, {0xFD, 0x01}},
        {"32 bits: the big-endian bits of light levels", 32, 2, std::vector<float>{1.0f, -2.5f}, Raw,
         {0x3F, 0x80, 0x00, 0x00, 0xC0, 0x20, 0x00, 0x00}},
        {"1 bit packed", 1, 24, Plane(std::vector<std::uint16_t>(24, 1)), Packed, {0xFE, 0xFF}},
    };
    for (const DepthCase& row : cases) {
        Document doc = Grey(row.width, 1, row.depth);
        doc.composite.planes = {row.samples};
        doc.composite.compression = row.compression;
        const Written written = doc.write();
        const ChannelLayout& plane = written.layout.compositePlanes.at(0);
        EXPECT_EQ(Slice(written.bytes, plane.start, plane.end), row.stored) << row.what;
        if (row.compression != Raw) {
            // The table entry is checked as well, since it must count the packed bytes and not the
            // samples.
            EXPECT_EQ(Slice(written.bytes, plane.table, plane.table + 2),
                      Be16(static_cast<std::uint16_t>(row.stored.size())))
                << row.what;
        }
    }
}

// An empty list of float levels must still count as levels. Taken for integer samples it would be
// refused at depth 32.
TEST(DocumentWriter, APlaneWithoutLevelsStillHoldsLevels) {
    Document doc = Grey(0, 1, 32);
    doc.composite.planes = {std::vector<float>{}};
    const Written written = doc.write();
    EXPECT_EQ(written.layout.compositePlanes.at(0).end, written.layout.compositePlanes.at(0).start);
    EXPECT_NO_THROW(RowsForZip(std::vector<float>{}, 0, 1, 32, true));
}

// Checks that a refusal happens, not which exception is thrown. Some cases fail in the setter
// itself and have no write call, while others fail when the document is written.
TEST(DocumentWriter, RefusesWhatItCannotWrite) {
    const std::pair<std::string, std::function<void()>> cases[] = {
        {"plane of the wrong size",
         [] {
             Document doc = Rgb8(2, 2);
             doc.composite.planes = {Bytes{1, 2, 3}};
             doc.bytes();
         }},
        {"samples at depth 0",
         [] {
             Document doc = Grey(1, 1, 0);
             doc.composite.planes = {Bytes{1}};
             doc.bytes();
         }},
        {"row longer than a byte count",
         [] {
             Document doc = Grey(70000, 1);
             doc.composite.planes = {Bytes(70000, 1)};
             // 70000 is above 65535, the largest count that 2 bytes can hold.
             doc.composite.compression = 2;
             doc.bytes();
         }},
        {"edit of a missing row",
         [] {
             Document doc = Grey(1, 1);
             // The index operator alone creates the entry, so even an empty replacement for row 1
             // counts as an edit, and the layer has one row.
             doc.addLayer({0, 0, 1, 1}).addChannel(0, Bytes{1}).storedRows[1] = {};
             doc.bytes();
         }},
        {"edit of a missing plane",
         [] {
             Document doc = Grey(1, 1);
             doc.composite.planes = {Bytes{1}};
             // Planes are numbered from 0, so with one plane the key {1, 0} names a plane that
             // does not exist.
             doc.composite.counts[{1, 0}] = 0;
             doc.bytes();
         }},
        {"light levels at depth 8",
         [] {
             Document doc = Grey(1, 1);
             doc.composite.planes = {std::vector<float>{0.5f}};
             doc.bytes();
         }},
        {"integer samples at depth 32",
         [] {
             Document doc = Grey(1, 1, 32);
             doc.composite.planes = {Bytes{1}};
             doc.bytes();
         }},
        {"prediction at depth 4",
         [] {
             Document doc = Grey(1, 1, 4);
             doc.addLayer({0, 0, 1, 1}).channel(0, Bytes{1}, ZipPredicted);
             doc.bytes();
         }},
        {"edit of a zip channel's rows",
         [] {
             Document doc = Grey(1, 1);
             // The rows of a zip channel are merged into one stream, so there is no stored row
             // that an edit could replace.
             doc.addLayer({0, 0, 1, 1}).addChannel(0, Bytes{1}, Zip).storedRows[0] = {};
             doc.bytes();
         }},
        {"tagged block key of 3 bytes", [] { Grey(1, 1).taggedBlock("Ly1", {}); }},
        {"signature of 3 bytes", [] { Grey(1, 1).signature("IMB"); }},
        {"blend key of 5 bytes", [] { Grey(1, 1).addLayer({}).blendMode("norms"); }},
        {"layer name of 256 bytes", [] { Grey(1, 1).addLayer({}).name(std::string(256, 'x')); }},
        {"record block key of 5 bytes", [] { Grey(1, 1).addLayer({}).block("Lnam!", {}); }},
        {"divider sub-kind without a blend key", [] { Grey(1, 1).addLayer({}).sectionDivider(1, std::nullopt, 0); }},
        {"IMBR block length beyond 32 bits",
         [] {
             Document doc = Grey(1, 1);
             // The block keeps its "IMBR" signature and so has a 4-byte length, which 0x100000000
             // exceeds by one.
             doc.addLayer({}).addBlock("long", {}).lengthField = 0x100000000u;
             doc.bytes();
         }},
        {"colour plane of 255", [] { Indexed(1, 1).colorTable(Bytes(255), Bytes(256), Bytes(256)); }},
        {"colour matted at depth 32",
         [] { Grey(1, 1, 32).mattedComposite({std::vector<float>{0.5f}}, std::vector<float>{0.5f}); }},
        {"alpha plane of the wrong size", [] { Grey(2, 1).mattedComposite({Bytes{1, 2}}, Bytes{1}); }},
        {"colour above the depth", [] { Grey(1, 1).mattedComposite({Plane{256}}, Bytes{1}); }},
        {"a negated count without layers",
         [] {
             Document doc = Grey(1, 1);
             // The blend asks for a negated layer count, and with no layers there is none to
             // negate.
             doc.mattedComposite({Bytes{1}}, Bytes{1});
             doc.bytes();
         }},
    };
    for (const auto& [what, write] : cases) {
        EXPECT_ANY_THROW(write()) << what;
    }
}

// Rows far longer than one packing step can cover must still match their table entries, or a
// reader would start the second row in the wrong place.
TEST(DocumentWriter, LongPackedRowsStayWithinTheirCounts) {
    Document doc = Grey(1000, 2);
    Bytes plane(2000);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        // Makes runs of 7 equal bytes, 143 of them in the first row, and the value wraps to 0
        // after 255.
        plane[i] = static_cast<std::uint8_t>(i / 7);
    }
    doc.composite.planes = {plane};
    doc.composite.compression = Packed;
    const Written written = doc.write();
    const ChannelLayout& at = written.layout.compositePlanes.at(0);
    ASSERT_EQ(at.row.size(), 2u);
    // Reads the 2-byte big-endian counts straight from the document, so they are compared with the
    // positions in the layout independently.
    const std::size_t first = static_cast<std::size_t>(written.bytes[at.table] << 8 | written.bytes[at.table + 1]);
    const std::size_t second =
        static_cast<std::size_t>(written.bytes[at.table + 2] << 8 | written.bytes[at.table + 3]);
    EXPECT_EQ(at.row[1] - at.row[0], first);
    EXPECT_EQ(at.end - at.row[1], second);
    // Ties the stored row to PackRow, so the test does not need the packed bytes written out.
    EXPECT_EQ(Slice(written.bytes, at.row[0], at.row[1]), PackRow(plane.data(), 1000));
}

// Truncate returns the shortened bytes and leaves its argument as it was, which the next checks
// rely on. A length beyond the end changes nothing.
TEST(ByteEdits, TruncateAndOverwrite) {
    Bytes bytes = {1, 2, 3, 4};
    EXPECT_EQ(Truncate(bytes, 2), (Bytes{1, 2}));
    EXPECT_EQ(Truncate(bytes, 10), bytes);
    // Two bytes at position 2 just fit into four. The size does not change.
    Overwrite(bytes, 2, Be16(0xABCD));
    EXPECT_EQ(bytes, (Bytes{1, 2, 0xAB, 0xCD}));
    // The last byte would fall at position 4, one past the end, so the call is refused and the
    // vector does not grow.
    EXPECT_THROW(Overwrite(bytes, 3, Be16(0)), std::out_of_range);
    // Even an empty piece is refused when its position lies beyond the end.
    EXPECT_THROW(Overwrite(bytes, 5, {}), std::out_of_range);
}

}  // namespace
}  // namespace docwriter
