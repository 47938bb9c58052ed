// The header, the format check and the colour-mode data section.
#include <functional>
#include <limits>
#include <string>

#include "document/current_stream.h"
#include "document/header.h"
#include "tests/document/parser_session.h"
#include "tests/support/document_writer.h"

namespace parsertest {
namespace {

using docwriter::Bytes;
using docwriter::Document;

// Feeds hand-built documents to the header reader and the colour-mode section reader and checks
// the result code, the stored fields and the stream position. Each test opens bytes on the
// fixture's stream; the section tests call ReadHeader first, because ReadColorModeData continues
// from where the header left the stream. The header takes 26 bytes and the section's length four
// more, so section content starts at 30, the base of the positions expected below. The
// DocumentState is shared by successive opens within a test, which lets a test see what a refused
// read leaves. This constant is the largest signed 32-bit position, used for the length limits.
constexpr std::int32_t kLastPosition = std::numeric_limits<std::int32_t>::max();

// Header values as a DocumentState holds them.
struct HeaderFields {
    std::int16_t channels;
    std::int32_t rows;
    std::int32_t columns;
    std::int16_t depth;
    std::int32_t mode;
};

// The braces fill HeaderFields in declaration order, so the two orders must change together.
HeaderFields FieldsOf(const imbrel::DocumentState& document) {
    return {document.channelCount, document.rowCount, document.columnCount, document.bitDepth, document.colorMode};
}

// Uses EXPECT rather than ASSERT, so one run reports each field that differs. The version is not
// compared here and has its own test.
void ExpectFields(const imbrel::DocumentState& document, const HeaderFields& expected) {
    const HeaderFields actual = FieldsOf(document);
    EXPECT_EQ(actual.channels, expected.channels);
    EXPECT_EQ(actual.rows, expected.rows);
    EXPECT_EQ(actual.columns, expected.columns);
    EXPECT_EQ(actual.depth, expected.depth);
    EXPECT_EQ(actual.mode, expected.mode);
}

// Writes straight into the state without a parse, so a test can tell untouched fields from freshly
// read ones.
void SetFields(imbrel::DocumentState& document, const HeaderFields& fields) {
    document.channelCount = fields.channels;
    document.rowCount = fields.rows;
    document.columnCount = fields.columns;
    document.bitDepth = fields.depth;
    document.colorMode = fields.mode;
}

// What an earlier document left; a refused header must not touch it.
constexpr HeaderFields kEarlier = {7, 11, 13, 4, 9};

// One row of the header table. The bytes come from a function, so a document is built when its
// case runs and not while the table is initialised.
struct HeaderCase {
    const char* name;
    std::function<Bytes()> bytes;
    ZelResult expected;
    HeaderFields fields;  // when accepted
};

class HeaderTest : public ParserTest, public ::testing::WithParamInterface<HeaderCase> {};

// The state starts with kEarlier, whose values match no accepted row. An accepted header must
// therefore replace them, and a refused one must leave all five as they were, which means a
// failure late in the header may not leave half of it stored.
TEST_P(HeaderTest, AcceptsOrRefusesAndStoresTheFields) {
    const HeaderCase& c = GetParam();
    SetFields(document, kEarlier);
    Open(c.bytes());
    EXPECT_EQ(imbrel::ReadHeader(document), c.expected);
    ExpectFields(document, c.expected == kZelOk ? c.fields : kEarlier);
}

Bytes Rgb() { return docwriter::Rgb8(5, 3).bytes(); }

// Fields read channels, rows, columns, depth, mode, while the writer takes width before height:
// Rgb8(5, 3) gives {3, 3, 5, 8, 3}. Width 0x80000000 becomes the smallest int32 and height
// 0xFFFFFFFF becomes -1, both accepted. Mode 65535 stays positive because it is held in 32 bits,
// but channel count 32768 does not fit the signed 16-bit field and is refused. Version 256 is the
// bytes 01 00, which would pass as 1 if read in the wrong byte order. Keeping 25 bytes cuts the
// last header byte.
const HeaderCase kHeaderCases[] = {
    {"PlainRgb", Rgb, kZelOk, {3, 3, 5, 8, 3}},
    {"AnyReservedBytes", [] { return docwriter::Rgb8(5, 3).reserved({1, 2, 3, 0xFF, 0x80, 0}).bytes(); }, kZelOk,
     {3, 3, 5, 8, 3}},
    {"ChannelsZeroOneTwentyEight", [] { return docwriter::Rgb8(5, 3).channels(128).bytes(); }, kZelOk,
     {128, 3, 5, 8, 3}},
    {"LargestChannelCount", [] { return docwriter::Rgb8(5, 3).channels(32767).bytes(); }, kZelOk,
     {32767, 3, 5, 8, 3}},
    {"ModeAllOnes", [] { return docwriter::Rgb8(5, 3).mode(65535).bytes(); }, kZelOk, {3, 3, 5, 8, 65535}},
    {"RowsAndColumnsAreSigned", [] { return docwriter::Rgb8(0x80000000u, 0xFFFFFFFFu).bytes(); }, kZelOk,
     {3, -1, std::numeric_limits<std::int32_t>::min(), 8, 3}},
    {"SixteenBitDepth", [] { return docwriter::Rgb16(2, 1).bytes(); }, kZelOk, {3, 1, 2, 16, 3}},
    {"OtherSignature", [] { return docwriter::Rgb8(5, 3).signature("IMBX").bytes(); }, kZelErr_NotThisFormat, {}},
    {"LowerCaseSignature", [] { return docwriter::Rgb8(5, 3).signature("imbd").bytes(); }, kZelErr_NotThisFormat,
     {}},
    {"ReversedSignature", [] { return docwriter::Rgb8(5, 3).signature("DBMI").bytes(); }, kZelErr_NotThisFormat,
     {}},
    {"VersionZero", [] { return docwriter::Rgb8(5, 3).version(0).bytes(); }, kZelErr_NotThisFormat, {}},
    {"VersionTwo", [] { return docwriter::Rgb8(5, 3).version(docwriter::LargeVersion).bytes(); }, kZelOk,
     {3, 3, 5, 8, 3}},
    {"VersionThree", [] { return docwriter::Rgb8(5, 3).version(3).bytes(); }, kZelErr_NotThisFormat, {}},
    {"VersionBytesOneZero", [] { return docwriter::Rgb8(5, 3).version(256).bytes(); }, kZelErr_NotThisFormat, {}},
    {"ChannelCountAboveSigned16", [] { return docwriter::Rgb8(5, 3).channels(32768).bytes(); },
     kZelErr_NotThisFormat, {}},
    {"ChannelCountAllOnes", [] { return docwriter::Rgb8(5, 3).channels(65535).bytes(); }, kZelErr_NotThisFormat,
     {}},
    {"EmptyFile", [] { return Bytes{}; }, kZelErr_ReadFailed, {}},
    {"CutInsideTheHeader", [] { return docwriter::Truncate(Rgb(), 25); }, kZelErr_ReadFailed, {}},
};

// GoogleTest builds the test names from these strings, so they must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Headers, HeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(ParserTest, TheVersionIsKeptForTheLayoutThatDependsOnIt) {
    // Both list elements need the same type for the loop to deduce it, hence the explicit uint16_t
    // on the 1.
    for (const std::uint16_t version : {std::uint16_t{1}, docwriter::LargeVersion}) {
        Open(docwriter::Rgb8(5, 3).version(version).bytes());
        ASSERT_EQ(imbrel::ReadHeader(document), kZelOk);
        EXPECT_EQ(document.version, version);
    }
}

// Large documents are wider and taller than the first version's 30,000 pixels.
TEST_F(ParserTest, LargeDocumentsOfThreeHundredThousandPixelsEachWay) {
    // 300000 does not fit in 16 bits, so this also shows that both sides keep their full 32-bit
    // value.
    Open(docwriter::Rgb8(300000, 300000).version(docwriter::LargeVersion).bytes());
    ASSERT_EQ(imbrel::ReadHeader(document), kZelOk);
    ExpectFields(document, {3, 300000, 300000, 8, 3});
}

// Nothing is opened, so there is no current stream. The answer is "not this format" rather than a
// read failure, and the zero call count shows that the host was not asked for anything.
TEST_F(ParserTest, CheckHeaderWithoutStreamRefusesAndReadsNothing) {
    SetFields(document, kEarlier);
    EXPECT_EQ(imbrel::CheckHeader(document), kZelErr_NotThisFormat);
    ExpectFields(document, kEarlier);
    EXPECT_EQ(host.Faults().CallsSoFar(), 0u);
}

TEST_F(ParserTest, CheckHeaderOnAStreamIsTheHeaderRead) {
    Open(docwriter::Grey(9, 4).bytes());
    EXPECT_EQ(imbrel::CheckHeader(document), kZelOk);
    ExpectFields(document, {1, 4, 9, 8, 1});
    Open(docwriter::Grey(9, 4).version(3).bytes());
    EXPECT_EQ(imbrel::CheckHeader(document), kZelErr_NotThisFormat);
    // Ten bytes hold a good signature and version but end within the reserved bytes, so the result
    // is a read failure and not a format refusal.
    Open(docwriter::Truncate(docwriter::Grey(9, 4).bytes(), 10));
    EXPECT_EQ(imbrel::CheckHeader(document), kZelErr_ReadFailed);
    ExpectFields(document, {1, 4, 9, 8, 1});
}

// Colour-mode data: where the stream ends up, and whether a colour table is in place.
struct ColorModeCase {
    const char* name;
    std::uint16_t mode;
    std::function<void(Document&)> edit;
    ZelResult expected;
    // Counted from the start of the file, header included; rows that expect a failure put 0 here
    // and it is not compared.
    std::int64_t position;  // after a success
    bool table;
};

class ColorModeDataTest : public ParserTest, public ::testing::WithParamInterface<ColorModeCase> {};

// Checks the table pointer and its block together, since the state must hold both or neither.
TEST_P(ColorModeDataTest, EndsAtTheSectionsEnd) {
    const ColorModeCase& c = GetParam();
    Document written(c.mode, 8, 4, 2, 1);
    if (c.mode == docwriter::IndexedMode) written.colorTable(Bytes(256, 1), Bytes(256, 2), Bytes(256, 3));
    c.edit(written);
    Open(written.bytes());
    ASSERT_EQ(imbrel::ReadHeader(document), kZelOk);
    // Taken after the header read, so the later comparison covers just the section's own
    // allocations.
    const std::uint64_t blocksBefore = host.Faults().CallsOf(hostapp::Call::AllocateBlock);
    EXPECT_EQ(imbrel::ReadColorModeData(document), c.expected);
    EXPECT_EQ(document.colorTable != nullptr, c.table);
    EXPECT_EQ(document.colorTableBlock != 0, c.table);
    if (c.expected == kZelOk) {
        EXPECT_EQ(Position(), c.position);
    } else if (!c.table) {
        // A refused length must be caught before a block is requested, so the count has not moved.
        EXPECT_EQ(host.Faults().CallsOf(hostapp::Call::AllocateBlock), blocksBefore);
    }
}

void NoEdit(Document&) {}

// An indexed table needs 3 * 256 = 768 bytes, so a section of 767 is refused. With 32 extra bytes
// the stream must end at 830, following the declared length and not the table size. A length of
// kLastPosition - 30 ends exactly at the largest position and succeeds; one more byte would pass
// it and fails. The all-ones length is far above 768 but is refused for the same reason.
const ColorModeCase kColorModeCases[] = {
    {"RgbEmpty", docwriter::RgbMode, NoEdit, kZelOk, 30, false},
    {"RgbHundredBytes", docwriter::RgbMode, [](Document& d) { d.colorModeData.content = Bytes(100, 7); }, kZelOk,
     130, false},
    {"DuotoneThousandBytes", docwriter::DuotoneMode, [](Document& d) { d.colorModeData.content = Bytes(1000, 9); },
     kZelOk, 1030, false},
    {"IndexedTable", docwriter::IndexedMode, NoEdit, kZelOk, 30 + 768, true},
    {"IndexedTableWithMore", docwriter::IndexedMode, [](Document& d) { d.colorModeData.extra = Bytes(32, 0); },
     kZelOk, 30 + 800, true},
    {"IndexedShorterThanTable", docwriter::IndexedMode, [](Document& d) { d.colorModeData.cut = 767; },
     kZelErr_ReadFailed, 0, false},
    {"IndexedEmpty", docwriter::IndexedMode, [](Document& d) { d.colorModeData.content = Bytes{}; },
     kZelErr_ReadFailed, 0, false},
    {"EndAtLargestPosition", docwriter::RgbMode,
     [](Document& d) { d.colorModeData.length = static_cast<std::uint32_t>(kLastPosition - 30); }, kZelOk,
     kLastPosition, false},
    {"EndOneBeyondLargestPosition", docwriter::RgbMode,
     [](Document& d) { d.colorModeData.length = static_cast<std::uint32_t>(kLastPosition - 29); },
     kZelErr_ReadFailed, 0, false},
    {"LengthAllOnes", docwriter::IndexedMode, [](Document& d) { d.colorModeData.length = 0xFFFFFFFFu; },
     kZelErr_ReadFailed, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Sections, ColorModeDataTest, ::testing::ValuesIn(kColorModeCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The file stores three planes of 256 bytes, while the table in memory holds triples: entry 1 is
// 1, 254, 7 and lands at bytes 3, 4 and 5.
TEST_F(ParserTest, ColorTableInterleavesThePlanes) {
    Bytes red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<std::uint8_t>(i);
        green[i] = static_cast<std::uint8_t>(255 - i);
        blue[i] = static_cast<std::uint8_t>(i * 7);
    }
    // The loop gives entry 0 the same red and blue value, 0, which would hide a swap there; three
    // distinct values make it visible.
    red[0] = 10;
    green[0] = 20;
    blue[0] = 30;
    Open(docwriter::Indexed(2, 2).colorTable(red, green, blue).bytes());
    ASSERT_EQ(imbrel::ReadHeader(document), kZelOk);
    ASSERT_EQ(imbrel::ReadColorModeData(document), kZelOk);
    ASSERT_NE(document.colorTable, nullptr);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(document.colorTable[3 * i], red[i]) << i;
        EXPECT_EQ(document.colorTable[3 * i + 1], green[i]) << i;
        EXPECT_EQ(document.colorTable[3 * i + 2], blue[i]) << i;
    }
}

docwriter::Document IndexedWithTable() {
    return docwriter::Indexed(2, 2).colorTable(Bytes(256, 1), Bytes(256, 2), Bytes(256, 3));
}

struct CutCase {
    const char* name;
    std::size_t keep;  // bytes of the file that remain
};

class ColorModeCutTest : public ParserTest, public ::testing::WithParamInterface<CutCase> {};

// A file that ends inside the section fails; an indexed table already obtained stays in place.
TEST_P(ColorModeCutTest, FailsAndKeepsTheNewTable) {
    Open(docwriter::Truncate(IndexedWithTable().bytes(), GetParam().keep));
    ASSERT_EQ(imbrel::ReadHeader(document), kZelOk);
    EXPECT_EQ(imbrel::ReadColorModeData(document), kZelErr_ReadFailed);
    // The block is obtained once the four length bytes, ending at 30, have been read, and before
    // the planes are. A cut at 28 therefore leaves no table, while a later cut leaves one that is
    // only partly filled.
    const bool lengthRead = GetParam().keep >= 30;
    EXPECT_EQ(document.colorTable != nullptr, lengthRead);
}

// A section that is refused must not leave the previous document's table in place.
TEST_F(ParserTest, RefusedSectionLeavesNoEarlierTable) {
    Open(IndexedWithTable().bytes());
    ASSERT_EQ(imbrel::ReadHeader(document), kZelOk);
    ASSERT_EQ(imbrel::ReadColorModeData(document), kZelOk);
    Document shortTable = IndexedWithTable();
    // 700 bytes is less than the 768 a table needs, so the second document is refused for its
    // length.
    shortTable.colorModeData.cut = 700;
    Open(shortTable.bytes());
    ASSERT_EQ(imbrel::ReadHeader(document), kZelOk);
    EXPECT_EQ(imbrel::ReadColorModeData(document), kZelErr_ReadFailed);
    EXPECT_EQ(document.colorTable, nullptr);
    // A cleared pointer alone could hide a leak; the host's count shows that the first document's
    // block was really given back.
    EXPECT_EQ(host.Counts().liveBlocks, 0);
}

// 28 leaves two of the four length bytes. 130 stops 100 bytes into red, and 630 stops 88 bytes
// into blue, which starts 512 bytes into the section.
const CutCase kCutCases[] = {
    {"InsideTheLength", 28},
    {"InsideTheRedPlane", 30 + 100},
    {"InsideTheBluePlane", 30 + 600},
};

INSTANTIATE_TEST_SUITE_P(Cuts, ColorModeCutTest, ::testing::ValuesIn(kCutCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace parsertest
