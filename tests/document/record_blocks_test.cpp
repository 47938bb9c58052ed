// The tagged blocks of a layer record: the walk over them and the keys the record holds.
#include <functional>
#include <string>

#include "document/layer_records.h"
#include "tests/document/parser_session.h"
#include "tests/support/document_writer.h"

namespace parsertest {
namespace {

using docwriter::Be32;
using docwriter::Bytes;
using docwriter::Document;
using docwriter::Layer;
using imbrel::LayerRecord;

// Writes a document of two layer records, puts the tagged blocks of one case into the first, runs
// ReadLayerSection over the bytes and compares the parsed fields with what the case expects. A
// case pairs a builder with a checker, and three tables feed the one parameterised test: how the
// walk advances or stops, the section divider, and the Unicode name. The checkers share a few
// Expect helpers, with ExpectDefaults giving the values of a record from which no block was taken.
// Join and Text assemble block data byte by byte where a case needs an exact length.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Copies the characters without a terminating NUL, which the exact lengths in the cases count on:
// Text("IMBRmul") is 7 bytes.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct BlockCase {
    // Becomes the last part of the GoogleTest name, so it has to be unique within its table and
    // free of spaces.
    const char* name;
    std::function<void(Layer&)> build;
    std::function<void(const LayerRecord&)> check;
    // The parser is given this number whatever it is, the writer only when it equals LargeVersion.
    std::int16_t version = 1;
};

class RecordBlocksTest : public ParserTest, public ::testing::WithParamInterface<BlockCase> {};

// A second record after the one with the blocks proves the first ended where its data ends.
TEST_P(RecordBlocksTest, ReadsTheKeysItKnows) {
    const BlockCase& c = GetParam();
    Document source = docwriter::Rgb8(3, 2);
    // A case of version 3 is therefore written in the writer's default layout, and only the parser
    // is told the odd number.
    if (c.version == docwriter::LargeVersion) source.version(docwriter::LargeVersion);
    c.build(source.addLayer({0, 0, 1, 1}));
    // A fill of 9 differs from the default 255, so finding it shows that the second record was
    // read from its proper start.
    source.addLayer({10, 20, 30, 40}).name("next").fill(9);
    const docwriter::Written written = source.write();
    Open(written.bytes, written.layout.layerSectionLength);
    // Has to be set before ReadLayerSection, because the version decides whether "IMB8" blocks are
    // understood.
    document.version = c.version;
    ASSERT_EQ(imbrel::ReadLayerSection(document), kZelOk);
    // Both assertions end the test early, so the indexing of layers below happens only when two
    // records were read.
    ASSERT_EQ(document.layerCount, 2);
    c.check(document.layers[0]);
    EXPECT_STREQ(document.layers[1].name, "next");
    EXPECT_EQ(document.layers[1].fill, 9);
    // A walk that stops early must still leave the position at the end of the record, or the
    // channel data would be looked for in the wrong place.
    EXPECT_EQ(Position(), document.layerChannelDataStart);
}

// Fill and clipsAsGroup default to 255 and 1, not to zero, so a parser that merely cleared the
// record would fail here.
void ExpectDefaults(const LayerRecord& r) {
    EXPECT_EQ(r.sectionKind, 0);
    EXPECT_EQ(r.sectionBlendKey, 0u);
    EXPECT_EQ(r.fill, 255);
    EXPECT_EQ(r.clipsAsGroup, 1);
    EXPECT_EQ(r.knockout, 0);
    EXPECT_EQ(r.hasUnicodeName, 0);
    EXPECT_STREQ(r.unicodeName, "");
}

// Knockout is compared as a flag: SettingsAfterAName stores the byte 2 and the record is expected
// to hold 1.
void ExpectSettings(const LayerRecord& r, std::uint8_t fill, std::uint8_t clipsAsGroup, std::uint8_t knockout) {
    EXPECT_EQ(r.fill, fill);
    EXPECT_EQ(r.clipsAsGroup, clipsAsGroup);
    EXPECT_EQ(r.knockout, knockout);
}

// A blendKey of 0 stands for a divider that carried no usable blend key.
void ExpectSection(const LayerRecord& r, std::uint8_t kind, std::uint32_t blendKey) {
    EXPECT_EQ(r.sectionKind, kind);
    EXPECT_EQ(r.sectionBlendKey, blendKey);
}

// The flag is checked apart from the text because an empty stored name and no stored name both
// give "", with the flag at 1 and 0.
void ExpectUnicodeName(const LayerRecord& r, const std::string& utf8) {
    EXPECT_EQ(r.hasUnicodeName, 1);
    EXPECT_EQ(std::string(r.unicodeName), utf8);
}

// Settings stored as odd-length blocks between unknown ones of odd lengths, after a name of `length`.
std::function<void(Layer&)> SettingsAfterAName(std::size_t length) {
    // The length is captured by value, since the case tables call this lambda long after the
    // function has returned.
    return [length](Layer& l) {
        // Blocks of 5, 1 and 3 bytes follow one another without padding. A walk that rounded an
        // odd length up would miss the signature of the next block and lose the settings after it.
        l.name(std::string(length, 'n')).block("odd1", Bytes(5, 0xAA)).block("Lfil", {77}).block("odd3", {1, 2, 3});
        l.block("Lkno", {2}).block("Lclb", {0}).block("none", {});
    };
}

std::function<void(const LayerRecord&)> SettingsRead(std::size_t length) {
    return [length](const LayerRecord& r) {
        EXPECT_EQ(std::string(r.name), std::string(length, 'n'));
        ExpectSettings(r, 77, 0, 1);
    };
}

// The first character lies in the highest byte: 0x6D is 'm' and the closing space is 0x20.
constexpr std::uint32_t kMul = 0x6D756C20;  // "mul "

// With its length byte, a name of 0, 3, 4, 10, 18 or 255 characters takes 1, 4, 5, 11, 19 or 256
// bytes, so the blocks are tried after names that do and do not end on a multiple of four. The
// remaining cases mostly place a readable setting before or after a doubtful block, to show where
// the walk ended.
const BlockCase kWalkCases[] = {
    {"NoBlocks", [](Layer& l) { l.name("plain"); }, ExpectDefaults},
    {"UnpaddedAfterAnEmptyName", SettingsAfterAName(0), SettingsRead(0)},
    {"UnpaddedAfterANameOfThree", SettingsAfterAName(3), SettingsRead(3)},
    {"UnpaddedAfterANameOfFour", SettingsAfterAName(4), SettingsRead(4)},
    {"UnpaddedAfterANameOfTen", SettingsAfterAName(10), SettingsRead(10)},
    {"UnpaddedAfterANameOf18", SettingsAfterAName(18), SettingsRead(18)},
    {"UnpaddedAfterANameOf255", SettingsAfterAName(255), SettingsRead(255)},
    {"SettingsOfLongerBlocksTakeTheFirstByte",
     [](Layer& l) { l.fill(0).clipsAsGroup(true).knockout(false).block("Lfil", {128, 1, 2, 3, 4, 5, 6}); },
     [](const LayerRecord& r) { ExpectSettings(r, 128, 1, 0); }},
    {"EmptySettingBlocksChangeNothing", [](Layer& l) { l.block("Lfil", {}).block("Lclb", {}).block("Lkno", {}); },
     ExpectDefaults},
    // The data would reach past the record's extra data: the walk stops before it.
    {"ABlockThatDoesNotFitEndsTheWalk",
     [](Layer& l) {
         l.fill(1);
         // One data byte and three supplementary bytes make 4, one short of the 5 claimed, so
         // knockout stays 0 while the fill before it counts.
         l.addBlock("Lkno", {1}).lengthField = 5;
         l.extraSupplementary({0, 0, 0});
     },
     [](const LayerRecord& r) { ExpectSettings(r, 1, 1, 0); }},
    {"ABlockEndingAtTheDataEndIsRead",
     [](Layer& l) {
         // The counterpart of the case above: 1 + 3 bytes are exactly the 4 claimed, so the block
         // is read and its first byte sets knockout.
         l.addBlock("Lkno", {1}).lengthField = 4;
         l.extraSupplementary({0, 0, 0});
     },
     [](const LayerRecord& r) { ExpectSettings(r, 255, 1, 1); }},
    {"ALengthOfAllOnesEndsTheWalk",
     [](Layer& l) {
         // Added to a 32-bit position this length would wrap round to a smaller one and seem to
         // fit. The walk has to end instead, leaving the name and the following fill unread.
         l.addBlock("Lnam", Bytes(8, 0)).lengthField = 0xFFFFFFFFu;
         l.fill(3);
     },
     ExpectDefaults},
    {"AHeadCutByTheDataEndIsNotRead",
     [](Layer& l) { l.fill(6).extraSupplementary(Join({Text("IMBRLkno"), {0, 0, 0}})); },
     [](const LayerRecord& r) { ExpectSettings(r, 6, 1, 0); }},
    {"AnotherSignatureEndsTheWalk",
     [](Layer& l) {
         l.fill(6);
         // Read as usual, this block would set clipsAsGroup to 0 and the next would set knockout
         // to 1. The expected 1 and 0 show that neither was taken.
         l.addBlock("Lclb", {0}).signature = "XXXX";
         l.knockout();
     },
     [](const LayerRecord& r) { ExpectSettings(r, 6, 1, 0); }},
    // Extra data shorter than its name field has no blocks.
    {"ANameBeyondTheDataLeavesNoBlocks", [](Layer& l) { l.name("abc").nameLengthByte(200).fill(4); }, ExpectDefaults},
    {"LaterBlocksOfAKeyWin", [](Layer& l) { l.fill(1).fill(2).knockout().knockout(false); },
     [](const LayerRecord& r) { ExpectSettings(r, 2, 1, 0); }},
    // In a version-2 document "IMB8" blocks have 8-byte lengths; in version 1 they are unknown.
    {"LargeBlocksInVersionTwo",
     [](Layer& l) {
         // The reference is used before fill adds another block. That fill of 50 is found only if
         // the walk steps over an 8-byte length and 3 bytes of data.
         docwriter::RecordBlock& large = l.addBlock("Lkno", {1, 0, 0});
         large.signature = "IMB8";
         l.fill(50);
     },
     [](const LayerRecord& r) { ExpectSettings(r, 50, 1, 1); }, 2},
    {"ALargeBlockBeyond4GiBInVersionTwo",
     [](Layer& l) {
         docwriter::RecordBlock& large = l.addBlock("Lkno", Bytes(8, 1));
         large.signature = "IMB8";
         // One more than 32 bits can hold, and far past the 8 bytes present, so knockout and the
         // fill after it both keep their defaults.
         large.lengthField = 0x100000000u;
         l.fill(50);
     },
     ExpectDefaults, 2},
    {"LargeBlocksEndTheWalkInVersionOne",
     [](Layer& l) {
         // Stands before the unknown block and counts, whereas the clipsAsGroup after it is not
         // reached and stays 1.
         l.fill(50);
         l.addBlock("Lkno", {1}).signature = "IMB8";
         l.clipsAsGroup(false);
     },
     [](const LayerRecord& r) { ExpectSettings(r, 50, 1, 0); }},
    {"LargeBlocksAreNotForOtherVersions",
     [](Layer& l) { l.addBlock("Lkno", {1}).signature = "IMB8"; },
     ExpectDefaults, 3},
};

// The prefix keeps the three tables apart, giving names such as
// Walk/RecordBlocksTest.ReadsTheKeysItKnows/NoBlocks.
INSTANTIATE_TEST_SUITE_P(Walk, RecordBlocksTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Divider data is a 4-byte kind, then optionally a signature and a blend key of 4 bytes each, so
// 12 bytes are the least that hold a key; with 8 or 11 the kind alone is read. Kind 0x103 must be
// judged in full width: cut to one byte it would be 3, the end of a group.
const BlockCase kSectionCases[] = {
    {"AGroupsEndMarker", [](Layer& l) { l.sectionDivider(docwriter::GroupEnd); },
     [](const LayerRecord& r) { ExpectSection(r, 3, 0); }},
    {"AClosingRecordWithItsBlendKey", [](Layer& l) { l.sectionDivider(docwriter::ClosedGroup, "mul "); },
     [](const LayerRecord& r) { ExpectSection(r, 2, kMul); }},
    {"ASubKindAfterTheBlendKey", [](Layer& l) { l.sectionDivider(docwriter::OpenGroup, "mul ", 1); },
     [](const LayerRecord& r) { ExpectSection(r, 1, kMul); }},
    {"ElevenBytesHoldNoBlendKey", [](Layer& l) { l.block("Lgrp", Join({Be32(1), Text("IMBRmul")})); },
     [](const LayerRecord& r) { ExpectSection(r, 1, 0); }},
    {"EightBytesHoldNoBlendKey", [](Layer& l) { l.block("Lgrp", Join({Be32(1), Text("IMBR")})); },
     [](const LayerRecord& r) { ExpectSection(r, 1, 0); }},
    {"TheBlendKeyNeedsItsSignature", [](Layer& l) { l.block("Lgrp", Join({Be32(1), Text("XXXXmul ")})); },
     [](const LayerRecord& r) { ExpectSection(r, 1, 0); }},
    {"UnknownKindsAreOrdinaryLayers", [](Layer& l) { l.sectionDivider(0x103, "mul "); },
     [](const LayerRecord& r) { ExpectSection(r, 0, kMul); }},
    {"ShortDividersAreNotRead", [](Layer& l) { l.block("Lgrp", {0, 0, 3}); }, ExpectDefaults},
    {"TheLegacyKeyAlone", [](Layer& l) { l.sectionDivider(docwriter::GroupEnd, std::nullopt, std::nullopt, "Lgrn"); },
     [](const LayerRecord& r) { ExpectSection(r, 3, 0); }},
    {"ThePrimaryKeyWinsAfterTheLegacyOne",
     [](Layer& l) {
         l.sectionDivider(docwriter::GroupEnd, std::nullopt, std::nullopt, "Lgrn");
         l.sectionDivider(docwriter::OpenGroup, "mul ");
     },
     [](const LayerRecord& r) { ExpectSection(r, 1, kMul); }},
    {"ThePrimaryKeyWinsBeforeTheLegacyOne",
     [](Layer& l) {
         // Here the legacy block comes last and still loses, so the rule that later blocks win
         // holds only between blocks of the same key.
         l.sectionDivider(docwriter::OpenGroup, "mul ");
         l.sectionDivider(docwriter::GroupEnd, std::nullopt, std::nullopt, "Lgrn");
     },
     [](const LayerRecord& r) { ExpectSection(r, 1, kMul); }},
    {"TheLastPrimaryKeyWins",
     [](Layer& l) { l.sectionDivider(docwriter::OpenGroup, "mul ").sectionDivider(docwriter::ClosedGroup); },
     [](const LayerRecord& r) { ExpectSection(r, 2, 0); }},
};

INSTANTIATE_TEST_SUITE_P(Sections, RecordBlocksTest, ::testing::ValuesIn(kSectionCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A name of `count` copies of one character.
std::u16string Repeated(std::u16string_view character, std::size_t count) {
    // The character is a view and not a single unit because U+1F600 takes two UTF-16 units: 600
    // copies make 1200 units.
    std::u16string units;
    for (std::size_t i = 0; i < count; ++i) units += character;
    return units;
}

std::string RepeatedUtf8(const std::string& character, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += character;
    return text;
}

const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600
const std::string kEuro = "\xE2\x82\xAC";      // U+20AC
// U+FFFD, expected in place of a surrogate that has no partner.
const std::string kReplacement = "\xEF\xBF\xBD";

// The block holds a 4-byte unit count and then big-endian 16-bit units. After an unpaired high
// surrogate the next unit is looked at afresh: D83D D83D DE00 gives one replacement and then a
// whole U+1F600. Of 600 four-byte characters 255 are kept, 1020 bytes, as one more would need
// 1024.
const BlockCase kNameCases[] = {
    {"Latin", [](Layer& l) { l.name("Caf?").unicodeName(u"Caf\u00e9"); },
     [](const LayerRecord& r) {
         ExpectUnicodeName(r, "Caf\xC3\xA9");
         EXPECT_STREQ(r.name, "Caf?");
     }},
    {"ASurrogatePair", [](Layer& l) { l.unicodeName(u"a\U0001F600b"); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, "a" + kGrin + "b"); }},
    {"TrailingBytesAreNotTheName", [](Layer& l) { l.unicodeName(u"\u65e5\u672c", {0, 0}).fill(3); },
     [](const LayerRecord& r) {
         // Two extra bytes follow the units inside the block. The fill checked next is found only
         // by stepping over the block's length and not over the counted units.
         ExpectUnicodeName(r, "\xE6\x97\xA5\xE6\x9C\xAC");
         EXPECT_EQ(r.fill, 3);
     }},
    {"AHighSurrogateBeforeAnotherCharacter", [](Layer& l) { l.unicodeName(u"a\xD83Dz"); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, "a" + kReplacement + "z"); }},
    {"AHighSurrogateAtTheEnd", [](Layer& l) { l.unicodeName(u"a\xD83D"); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, "a" + kReplacement); }},
    {"TwoHighSurrogates", [](Layer& l) { l.unicodeName(u"\xD83D\xD83D\xDE00"); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, kReplacement + kGrin); }},
    {"ALowSurrogateAlone", [](Layer& l) { l.unicodeName(u"\xDE00x"); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, kReplacement + "x"); }},
    {"ANulUnitEndsTheName", [](Layer& l) { l.unicodeName(std::u16string(u"ab\0cd", 5)); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, "ab"); }},
    {"AnEmptyName", [](Layer& l) { l.unicodeName(u""); }, [](const LayerRecord& r) { ExpectUnicodeName(r, ""); }},
    // The units inside the block are the name; an odd byte after them is not a unit.
    {"ACountBeyondTheBlock", [](Layer& l) { l.block("Lnam", Join({Be32(0xFFFFFFFFu), {0, 'h', 0, 'i', 0}})); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, "hi"); }},
    {"ABlockTooShortForItsCount", [](Layer& l) { l.block("Lnam", {0, 0, 0}); }, ExpectDefaults},
    {"TheLastNameWins", [](Layer& l) { l.unicodeName(u"first and longer").unicodeName(u"second"); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, "second"); }},
    {"AMixedName",
     [](Layer& l) { l.unicodeName(u"x\u00e9\u20ac\U0001F600"); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, "x\xC3\xA9" + kEuro + kGrin); }},
    // 1023 bytes of UTF-8 fit: 255 characters of four bytes, 341 of three.
    {"255CharactersOfFourBytes", [](Layer& l) { l.unicodeName(Repeated(u"\U0001F600", 255)); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, RepeatedUtf8(kGrin, 255)); }},
    {"ALongerNameIsCutAtACharacter", [](Layer& l) { l.unicodeName(Repeated(u"\U0001F600", 600)); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, RepeatedUtf8(kGrin, 255)); }},
    {"ANameFillingTheBufferExactly", [](Layer& l) { l.unicodeName(Repeated(u"\u20ac", 400)); },
     [](const LayerRecord& r) { ExpectUnicodeName(r, RepeatedUtf8(kEuro, 341)); }},
};

INSTANTIATE_TEST_SUITE_P(UnicodeNames, RecordBlocksTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace parsertest
