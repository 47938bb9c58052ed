// The image-resources section: its walk, the resolution, the guides, whether the composite is the
// document's own, and the section's bounds.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/image_resources.h"
#include "tests/document/parser_session.h"
#include "tests/support/document_writer.h"

namespace parsertest {
namespace {

using docwriter::Be16;
using docwriter::Be32;
using docwriter::Bytes;
using docwriter::Document;

// Checks what the image-resources reader leaves in the document: the resolution, the guides and
// the composite flag. In most suites a row's function edits a small RGB document, ResourcesFixture
// writes it, opens the bytes at the section's length word and calls the reader, and the test
// compares fields. Rows make sizes, counts and cuts disagree with the data, to pin where the walk
// stops quietly and where it fails. The bounds suite changes the written bytes instead, and the
// last test runs the walk on a plain array.
constexpr std::uint16_t kUnusedResource = 1000;

// Encodes a 16.16 fixed-point number, big-endian: 300 becomes 0x012C0000. The cast goes through
// int32_t first because converting a negative double straight to an unsigned type is undefined.
Bytes Fixed(double value) { return Be32(static_cast<std::uint32_t>(static_cast<std::int32_t>(value * 65536))); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Guide data as the file holds it: 12 bytes, the count, then the entries.
Bytes GuideData(std::int32_t count, const std::vector<std::pair<std::int32_t, std::uint8_t>>& entries) {
    // The count is passed apart from the entries so that a row can make the two disagree. The head
    // is 12 + 4 = 16 bytes and each entry takes 5, four of location and one of direction.
    Bytes data = Concat({Bytes(12, 0), Be32(static_cast<std::uint32_t>(count))});
    for (const auto& [location, direction] : entries) {
        const Bytes where = Be32(static_cast<std::uint32_t>(location));
        data.insert(data.end(), where.begin(), where.end());
        data.push_back(direction);
    }
    return data;
}

std::vector<std::pair<std::int32_t, std::uint8_t>> Guides(int count) {
    std::vector<std::pair<std::int32_t, std::uint8_t>> guides;
    // Guides(3) gives (32, 0), (64, 1), (96, 0). Each location differs and the directions
    // alternate, so a skipped or shifted entry shows up in the comparison.
    for (int i = 0; i < count; ++i) guides.emplace_back(32 * (i + 1), static_cast<std::uint8_t>(i % 2));
    return guides;
}

// Holds the write, open and read sequence for the suites below. The section's end is remembered
// per read, so SectionEnd() means something only after ReadResourcesOf has run.
class ResourcesFixture : public ParserTest {
protected:
    // Opens the document at its resources length word and reads the section.
    ZelResult ReadResourcesOf(const Document& written) {
        const docwriter::Written bytes = written.write();
        // The next section's length word comes right after the resources, so its offset serves as
        // the end of this section.
        sectionEnd_ = bytes.layout.layerSectionLength;
        Open(bytes.bytes, bytes.layout.resourcesLength);
        return imbrel::ReadImageResources(document);
    }
    std::size_t SectionEnd() const { return sectionEnd_; }

private:
    std::size_t sectionEnd_ = 0;
};

// One document and the outcome of reading it. The resolution is compared after failures too, so a
// failing row must state the value that survives: 72 if none was read, or an earlier one.
struct ResourceCase {
    const char* name;
    std::function<void(Document&)> build;
    ZelResult expected;
    double resolution;
};

class ResourceWalkTest : public ResourcesFixture, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(ResourceWalkTest, FindsTheResolution) {
    const ResourceCase& c = GetParam();
    Document written = docwriter::Rgb8(3, 2);
    c.build(written);
    EXPECT_EQ(ReadResourcesOf(written), c.expected);
    // Exact comparison of doubles is sound here: 16.16 values such as 72.5 (0x00488000) have an
    // exact double form.
    EXPECT_EQ(document.resolution, c.resolution);
    // Wherever the walk itself stops, a successful read leaves the stream at the section's end, so
    // the next section can be read. After a failure the position is left open.
    if (c.expected == kZelOk) {
        EXPECT_EQ(static_cast<std::size_t>(Position()), SectionEnd());
    }
}

// The size field comes after the name, so a wrong step over the name would take the size from the
// wrong bytes. Lengths 0 to 4 cover odd and even names, and 255 is the most that a length byte can
// hold.
std::function<void(Document&)> NamedResolution(std::size_t nameLength) {
    return [nameLength](Document& d) { d.resource(imbrel::kResolutionResource, Fixed(300)).name = std::string(nameLength, 'n'); };
}

const ResourceCase kWalkCases[] = {
    {"NoResources", [](Document&) {}, kZelOk, 72.0},
    {"SeventyTwo", [](Document& d) { d.resolutionFixed(0x00480000); }, kZelOk, 72.0},
    {"ThreeHundred", [](Document& d) { d.resolutionFixed(0x012C0000); }, kZelOk, 300.0},
    {"SeventyTwoAndAHalf", [](Document& d) { d.resolutionFixed(0x00488000); }, kZelOk, 72.5},
    {"NegativeSeventyTwo", [](Document& d) { d.resolutionFixed(static_cast<std::int32_t>(0xFFB80000)); }, kZelOk,
     -72.0},
    // Four bytes of resolution data ending exactly at the section's end are inside it.
    {"ValueEndingAtSectionEnd", [](Document& d) { d.resource(imbrel::kResolutionResource, Fixed(300)); }, kZelOk,
     300.0},
    {"NameOfLengthZero", NamedResolution(0), kZelOk, 300.0},
    {"NameOfLengthOne", NamedResolution(1), kZelOk, 300.0},
    {"NameOfLengthTwo", NamedResolution(2), kZelOk, 300.0},
    {"NameOfLengthThree", NamedResolution(3), kZelOk, 300.0},
    {"NameOfLengthFour", NamedResolution(4), kZelOk, 300.0},
    {"NameOfLength255", NamedResolution(255), kZelOk, 300.0},
    {"AnySignature", [](Document& d) { d.resource(imbrel::kResolutionResource, Fixed(150)).signature = std::string(4, '\0'); },
     kZelOk, 150.0},
    {"OddSizeIsPadded",
     [](Document& d) {
         // Three data bytes are followed by a padding byte. A walk that stepped by 3 rather than 4
         // would read the next resource's head one byte early and miss the 300.
         d.resource(kUnusedResource, Bytes(3, 0xEE));
         d.resolution(300);
     },
     kZelOk, 300.0},
    {"LaterResolutionWins",
     [](Document& d) {
         // A later resource of the same kind overwrites the value, so 96 replaces 300.
         d.resolution(300);
         d.resolution(96);
     },
     kZelOk, 96.0},
    {"SizeZeroEndsTheWalk",
     [](Document& d) {
         // A size of zero stops the walk without an error. The 300 behind it is never reached and
         // the default of 72 stays.
         d.resource(kUnusedResource, {});
         d.resolution(300);
     },
     kZelOk, 72.0},
    {"SizeBeyondTheSectionEndsTheWalk",
     [](Document& d) {
         // The largest positive int32 reaches far past the section, and adding it to an offset in
         // 32 bits would overflow. The walk ends with success here, while a size with its top bit
         // set, as in the next row, is an error.
         d.resource(kUnusedResource, Bytes(4, 0)).sizeField = 0x7FFFFFFF;
         d.resolution(300);
     },
     kZelOk, 72.0},
    {"SizeWithTopBitKeepsEarlierResolution",
     [](Document& d) {
         // What was read before the bad size is kept: the result is an error, yet the resolution
         // is 300 rather than 72 or 96.
         d.resolution(300);
         d.resource(kUnusedResource, Bytes(4, 0)).sizeField = 0x80000000u;
         d.resolution(96);
     },
     kZelErr_BadResources, 300.0},
    {"SizeAllOnes", [](Document& d) { d.resource(kUnusedResource, Bytes(4, 0)).sizeField = 0xFFFFFFFFu; },
     kZelErr_BadResources, 72.0},
    {"OneByteSection", [](Document& d) { d.resources.content = Bytes(1, 0xFF); }, kZelOk, 72.0},
    {"TenByteSection", [](Document& d) { d.resources.content = Bytes(10, 0xFF); }, kZelOk, 72.0},
    {"NameRunsPastTheSection", [](Document& d) { d.resources.content = Bytes(11, 0xFF); }, kZelErr_BadResources,
     72.0},
    // The data size field is the last four bytes: no data can follow it.
    {"SizeFieldAtTheSectionEnd",
     [](Document& d) { d.resources.content = Concat({Bytes{'I', 'M', 'B', 'R'}, Be16(1005), Bytes(2, 0), Be32(4)}); },
     kZelErr_BadResources, 72.0},
    {"ResolutionCutBySectionEnd",
     [](Document& d) {
         // The cut keeps 14 bytes: 12 of resource head and two of the four data bytes. A
         // resolution that is only partly there is an error, unlike cut guides or cut version
         // info, which the suites below expect to succeed.
         d.resource(imbrel::kResolutionResource, Fixed(300));
         d.resources.cut = 14;
     },
     kZelErr_BadResources, 72.0},
};

INSTANTIATE_TEST_SUITE_P(Walks, ResourceWalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// One document and the guides expected from it. Expected entries come from Guides(), so a row
// whose stored guides are to be compared must build them with the same pattern.
struct GuideCase {
    const char* name;
    std::function<void(Document&)> build;
    std::int32_t guideCount;
    int expectedEntries;  // entries i < this equal Guides(...)[i]
};

class GuidesTest : public ResourcesFixture, public ::testing::WithParamInterface<GuideCase> {};

TEST_P(GuidesTest, StoresWholeEntriesInsideTheResource) {
    const GuideCase& c = GetParam();
    Document written = docwriter::Rgb8(3, 2);
    c.build(written);
    // Every row expects success: a bad count or a cut lowers the number of guides and is no error.
    ASSERT_EQ(ReadResourcesOf(written), kZelOk);
    EXPECT_EQ(document.guideCount, c.guideCount);
    const auto expected = Guides(c.expectedEntries);
    for (int i = 0; i < c.expectedEntries; ++i) {
        EXPECT_EQ(document.guides[i].location, expected[i].first) << i;
        EXPECT_EQ(document.guides[i].direction, expected[i].second) << i;
    }
}

const GuideCase kGuideCases[] = {
    {"None", [](Document&) {}, 0, 0},
    {"CountZero", [](Document& d) { d.guideCount(0); }, 0, 0},
    {"Two",
     [](Document& d) {
         for (const auto& [location, direction] : Guides(2)) d.guide(location, direction);
     },
     2, 2},
    {"ThreeHundredKeepsTheFirst256",
     [](Document& d) {
         // The document keeps 256 guides at most. The last one kept is entry 255, at location 32 *
         // 256 = 8192 with direction 1.
         for (const auto& [location, direction] : Guides(300)) d.guide(location, direction);
     },
     256, 256},
    {"NegativeCountStoresNone", [](Document& d) { d.resource(imbrel::kGuidesResource, GuideData(-1, Guides(3))); }, 0,
     0},
    {"CountBeyondTheData", [](Document& d) { d.resource(imbrel::kGuidesResource, GuideData(10, Guides(3))); }, 3, 3},
    {"CountBeyondTheDataSize",
     [](Document& d) {
         // The declared size is 16 + 10 + 4 = 30 bytes. The third entry is whole in the file but
         // has only 4 of its 5 bytes inside the resource, so two guides count.
         docwriter::Resource& guides = d.resource(imbrel::kGuidesResource, GuideData(3, Guides(3)));
         guides.sizeField = 16 + 2 * 5 + 4;
     },
     2, 2},
    {"EntriesCutBySectionEnd",
     [](Document& d) {
         // The cut leaves 45 bytes: a 12-byte resource head, the 16-byte guide head, three entries
         // and 2 bytes of the fourth. The section's end limits the entries even though the size
         // field still covers five.
         d.resource(imbrel::kGuidesResource, GuideData(5, Guides(5)));
         d.resources.cut = 12 + 16 + 3 * 5 + 2;
     },
     3, 3},
    {"CountOutsideTheData", [](Document& d) { d.resource(imbrel::kGuidesResource, Bytes(14, 0xFF)); }, 0, 0},
    {"LaterGuidesWin",
     [](Document& d) {
         // The first resource holds more guides, with other locations and directions, so a count
         // or a first entry left over from it would differ from the single (32, 0) expected.
         d.resource(imbrel::kGuidesResource, GuideData(3, {{7, 1}, {8, 1}, {9, 1}}));
         d.resource(imbrel::kGuidesResource, GuideData(1, Guides(1)));
     },
     1, 1},
};

INSTANTIATE_TEST_SUITE_P(Guides, GuidesTest, ::testing::ValuesIn(kGuideCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(ResourcesFixture, GuidesOfTheFileAreStoredAsRead) {
    Document written = docwriter::Rgb8(3, 2);
    // The bytes are spelled out instead of coming from GuideData, which pins the byte order on its
    // own: 0x00000140 is 320 and 0x000000A0 is 160. The locations are stored unscaled.
    written.resource(imbrel::kGuidesResource,
                     Concat({Bytes(12, 0), Be32(2), Bytes{0x00, 0x00, 0x01, 0x40, 0x00}, Bytes{0x00, 0x00, 0x00, 0xA0, 0x01}}));
    ASSERT_EQ(ReadResourcesOf(written), kZelOk);
    ASSERT_EQ(document.guideCount, 2);
    EXPECT_EQ(document.guides[0].location, 320);
    EXPECT_EQ(document.guides[0].direction, 0);
    EXPECT_EQ(document.guides[1].location, 160);
    EXPECT_EQ(document.guides[1].direction, 1);
}

struct CompositeCase {
    const char* name;
    std::function<void(Document&)> build;
    std::uint8_t storesComposite;
};

class StoredCompositeTest : public ResourcesFixture, public ::testing::WithParamInterface<CompositeCase> {};

// The fifth data byte decides: zero gives 0, any other value gives 1. When that byte is absent,
// the flag keeps its starting value of 1.
TEST_P(StoredCompositeTest, ResourceVersionInfoSaysWhetherTheCompositeIsTheDocumentsOwn) {
    Document written = docwriter::Rgb8(3, 2);
    GetParam().build(written);
    ASSERT_EQ(ReadResourcesOf(written), kZelOk);
    EXPECT_EQ(document.storesComposite, GetParam().storesComposite);
}

const CompositeCase kCompositeCases[] = {
    {"NoResource", [](Document&) {}, 1},
    {"StoresOne", [](Document& d) { d.versionInfo(true); }, 1},
    {"StoresNone", [](Document& d) { d.versionInfo(false); }, 0},
    {"AnyNonZeroByteStoresOne", [](Document& d) { d.resource(imbrel::kVersionInfoResource, Bytes{0, 0, 0, 1, 0x80}); },
     1},
    {"TheByteAloneIsEnough", [](Document& d) { d.resource(imbrel::kVersionInfoResource, Bytes{0, 0, 0, 1, 0}); }, 0},
    // Too short to hold the byte: the composite stays the document's own.
    {"FourBytesSayNothing", [](Document& d) { d.resource(imbrel::kVersionInfoResource, Bytes{0, 0, 0, 1}); }, 1},
    {"DataSizeOfFour",
     [](Document& d) { d.resource(imbrel::kVersionInfoResource, Bytes{0, 0, 0, 1, 0}).sizeField = 4; }, 1},
    {"ByteCutBySectionEnd",
     [](Document& d) {
         // The cut keeps the 12-byte head and 4 data bytes, so the zero flag byte falls just
         // outside. Reading it anyway would give 0 instead of 1.
         d.versionInfo(false);
         d.resources.cut = 12 + 4;
     },
     1},
    {"LaterResourceWins",
     [](Document& d) {
         d.versionInfo(false);
         d.versionInfo(true);
     },
     1},
};

INSTANTIATE_TEST_SUITE_P(Composite, StoredCompositeTest, ::testing::ValuesIn(kCompositeCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A document without resolution or guides never shows the previous document's.
TEST_F(ResourcesFixture, EachReadStartsFromTheConstructionValues) {
    Document first = docwriter::Rgb8(3, 2);
    first.resolution(300).guide(64, 1).guide(96, 0).versionInfo(false);
    ASSERT_EQ(ReadResourcesOf(first), kZelOk);
    ASSERT_EQ(document.resolution, 300.0);
    ASSERT_EQ(document.guideCount, 2);
    ASSERT_EQ(document.storesComposite, 0);

    // The same document object is read again. The guide entries are cleared along with the count,
    // so guides[0].location goes from 64 back to 0.
    ASSERT_EQ(ReadResourcesOf(docwriter::Rgb8(3, 2)), kZelOk);
    EXPECT_EQ(document.resolution, 72.0);
    EXPECT_EQ(document.guideCount, 0);
    EXPECT_EQ(document.storesComposite, 1);
    EXPECT_EQ(document.guides[0].location, 0);
    EXPECT_EQ(document.guides[1].direction, 0);

    ASSERT_EQ(ReadResourcesOf(first), kZelOk);
    // Two bytes cannot hold the length word. The values must be back at their defaults even so,
    // which means that the reset comes before the first read.
    Open(Bytes{0, 0});
    EXPECT_EQ(imbrel::ReadImageResources(document), kZelErr_ReadFailed);
    EXPECT_EQ(document.resolution, 72.0);
    EXPECT_EQ(document.guideCount, 0);
    EXPECT_EQ(document.storesComposite, 1);
}

struct BoundsCase {
    const char* name;
    std::function<Bytes(const docwriter::Written&)> bytes;
    ZelResult expected;
    // Whether the host was asked for a block. It tells lengths refused up front from data that
    // turns out short only once reading has begun.
    bool blockRequested;
};

class ResourceBoundsTest : public ResourcesFixture, public ::testing::WithParamInterface<BoundsCase> {};

// The source holds a resolution of 300, yet 72 is expected in each row: either the read fails or
// the length says that the section is empty.
TEST_P(ResourceBoundsTest, RefusesSectionsThatCannotBeRead) {
    Document source = docwriter::Rgb8(3, 2);
    source.resolution(300);
    const docwriter::Written written = source.write();
    Open(GetParam().bytes(written), written.layout.resourcesLength);
    EXPECT_EQ(imbrel::ReadImageResources(document), GetParam().expected);
    EXPECT_EQ(document.resolution, 72.0);
    EXPECT_EQ(host.Counts().blocksRequested > 0, GetParam().blockRequested);
}

// Changes only the length word; the bytes behind it stay where they were.
Bytes WithResourcesLength(const docwriter::Written& written, std::uint32_t length) {
    Bytes bytes = written.bytes;
    docwriter::Overwrite(bytes, written.layout.resourcesLength, Be32(length));
    return bytes;
}

const BoundsCase kBoundsCases[] = {
    {"LengthCut", [](const docwriter::Written& w) { return docwriter::Truncate(w.bytes, w.layout.resourcesLength + 3); },
     kZelErr_ReadFailed, false},
    {"DataCut", [](const docwriter::Written& w) { return docwriter::Truncate(w.bytes, w.layout.resources + 10); },
     kZelErr_ReadFailed, true},
    {"EndBeyondLargestPosition",
     [](const docwriter::Written& w) {
         // Puts the section's end one past the largest int32. With a start of 34 the length is
         // 2147483614 and the end 2147483648, which a signed 32-bit position cannot hold.
         return WithResourcesLength(
             w, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max() - w.layout.resources + 1));
     },
     kZelErr_ReadFailed, false},
    {"LengthAllOnes", [](const docwriter::Written& w) { return WithResourcesLength(w, 0xFFFFFFFFu); },
     kZelErr_ReadFailed, false},
    {"EmptySectionNeedsNoBlock", [](const docwriter::Written& w) { return WithResourcesLength(w, 0); }, kZelOk,
     false},
};

INSTANTIATE_TEST_SUITE_P(Bounds, ResourceBoundsTest, ::testing::ValuesIn(kBoundsCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(WalkImageResourcesTest, NegativeOrTinyCountsWalkNothing) {
    imbrel::DocumentState document;
    const std::uint8_t bytes[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Ten bytes are the most that walk nothing; the row with 11 bytes of 0xFF above already fails
    // on its name. Negative counts must not be taken as large unsigned ones, or the walk would run
    // past the array.
    for (std::int32_t n : {std::numeric_limits<std::int32_t>::min(), -1, 0, 10}) {
        EXPECT_EQ(imbrel::WalkImageResources(document, bytes, n), kZelOk) << n;
    }
    EXPECT_EQ(document.resolution, 72.0);
}

}  // namespace
}  // namespace parsertest
