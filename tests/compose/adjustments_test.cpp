// Adjustment layers' kinds, their blocks read field by field, cut short and out of range, and
// whether each is applied, approximate or passed over.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "compose/adjustment_kinds.h"
#include "compose/adjustment_settings.h"
#include "tests/compose/adjustment_fixture.h"
#include "tests/support/adjustment_blocks.h"
#include "tests/support/bytes.h"

namespace compose_test {
namespace {

using docwriter::Bytes;
using imbrel::AdjustmentCase;
using imbrel::AdjustmentKind;
using imbrel::AdjustmentSettings;
using imbrel::AdjustmentStatus;
using imbrel::ColourModel;
using imbrel::FourCharKey;

// The keys used by several tests get a constant, and a key needed only in a table is written in
// place. FourCharKey has to stay constexpr for these definitions to compile.
constexpr std::uint32_t kAbcd = FourCharKey("Abcd");
constexpr std::uint32_t kAbri = FourCharKey("Abri");
constexpr std::uint32_t kAlev = FourCharKey("Alev");
constexpr std::uint32_t kAcrv = FourCharKey("Acrv");
constexpr std::uint32_t kAexp = FourCharKey("Aexp");
constexpr std::uint32_t kAhue = FourCharKey("Ahue");
constexpr std::uint32_t kAhu1 = FourCharKey("Ahu1");
constexpr std::uint32_t kAinv = FourCharKey("Ainv");
constexpr std::uint32_t kApos = FourCharKey("Apos");
constexpr std::uint32_t kAthr = FourCharKey("Athr");

// Points are given as they are stored, output before input: {10, 0} is the point that turns input
// 0 into output 10. PointsOf returns the pairs the other way round, so the expected values below
// are swapped against the lists.
docwriter::PointList List(std::uint16_t channel, std::vector<docwriter::CurvePoint> points) {
    return {channel, std::move(points), std::nullopt};
}

// Sets the lists of the first part only. Unless a test changes extraPart or extraLists, the block
// still carries an extra part that repeats the same lists, which is why the sizes worked out in
// CutShortAtEveryLength count each list twice.
docwriter::CurvesBlock Curves(std::vector<docwriter::PointList> lists) {
    docwriter::CurvesBlock block;
    block.lists = std::move(lists);
    return block;
}

// The five numbers of a record are input black, input white, output black, output white and gamma,
// with gamma in hundredths, so 100 stands for 1. Record 0 is the composite and the channels follow
// from 1. The index is not checked, so it must lie within the block's records.
docwriter::LevelsBlock LevelsWith(int index, docwriter::LevelsRecord record) {
    docwriter::LevelsBlock block;
    block.records[index] = record;
    return block;
}

// The order of the items is kept as given, duplicates included, because the walk tests depend on
// which item comes first.
docwriter::BrightnessDescriptor Descriptor(std::vector<docwriter::DescriptorItem> items) {
    docwriter::BrightnessDescriptor descriptor;
    descriptor.items = std::move(items);
    return descriptor;
}

// The points of a curve as (input, output) pairs.
std::vector<std::pair<int, int>> PointsOf(const imbrel::Curve& curve) {
    std::vector<std::pair<int, int>> points;
    // Only the first count entries belong to the curve. A count of 0, which stands for no curve,
    // gives an empty vector.
    for (int i = 0; i < curve.count; ++i) points.emplace_back(curve.points[i].input, curve.points[i].output);
    return points;
}

TEST(AdjustmentKinds, KeysRankInTheirOrderOfPrecedence) {
    // The position in this table is the expected rank, from 0 for "Abcd" to 17 for "Asel". Two
    // kinds have two keys each, at ranks 0 and 1 and at ranks 5 and 6, so a kind cannot be turned
    // back into a single key.
    const std::vector<std::pair<std::uint32_t, AdjustmentKind>> order = {
        {kAbcd, AdjustmentKind::BrightnessContrast},
        {kAbri, AdjustmentKind::BrightnessContrast},
        {kAlev, AdjustmentKind::Levels},
        {kAcrv, AdjustmentKind::Curves},
        {kAexp, AdjustmentKind::Exposure},
        {kAhue, AdjustmentKind::HueSaturation},
        {kAhu1, AdjustmentKind::HueSaturation},
        {kAinv, AdjustmentKind::Invert},
        {kApos, AdjustmentKind::Posterize},
        {kAthr, AdjustmentKind::Threshold},
        {FourCharKey("Abal"), AdjustmentKind::ColourBalance},
        {FourCharKey("Avib"), AdjustmentKind::Vibrance},
        {FourCharKey("Abnw"), AdjustmentKind::BlackAndWhite},
        {FourCharKey("Aphf"), AdjustmentKind::PhotoFilter},
        {FourCharKey("Amix"), AdjustmentKind::ChannelMixer},
        {FourCharKey("Alut"), AdjustmentKind::ColourLookup},
        {FourCharKey("Agrm"), AdjustmentKind::GradientMap},
        {FourCharKey("Asel"), AdjustmentKind::SelectiveColour},
    };
    // A key added to the ranks without a row here fails at this point. It is an ASSERT because the
    // loop below would otherwise compare an incomplete table.
    ASSERT_EQ(order.size(), std::size_t{imbrel::kAdjustmentKeyCount});
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        EXPECT_EQ(imbrel::AdjustmentKeyRank(order[rank].first), static_cast<int>(rank));
        EXPECT_EQ(imbrel::AdjustmentKindOfRank(static_cast<int>(rank)), order[rank].second);
    }
    imbrel::AdjustmentBlocks blocks;
    // Keys that must be refused: two that are no adjustment, one that differs from "Abcd" only in
    // case, one whose packed value is one above that of "Alev", and zero. The last three catch a
    // lookup that folds case or matches a near value.
    for (std::uint32_t other : {FourCharKey("Lgrp"), FourCharKey("luni"), FourCharKey("abcd"), FourCharKey("Alev") + 1,
                                std::uint32_t{0}}) {
        EXPECT_EQ(imbrel::AdjustmentKeyRank(other), -1);
        EXPECT_FALSE(blocks.Offer(other, nullptr, 0));
    }
    // A refused offer must leave nothing behind, so after five of them there is still no first
    // rank.
    EXPECT_EQ(blocks.FirstRank(), -1);
}

TEST(AdjustmentKinds, TheFirstKeyInPrecedenceDecidesAndTheFirstBlockOfAKeyStands) {
    // "Athr" has rank 9 and "Apos" rank 8. The threshold block is offered first, so the result
    // shows that the lower rank wins and not the earlier block.
    const AdjustmentSettings mixed =
        Read({{kAthr, docwriter::LevelBlock{9}.data()}, {kApos, docwriter::LevelBlock{5}.data()}});
    EXPECT_EQ(mixed.kind, AdjustmentKind::Posterize);
    EXPECT_EQ(mixed.posterize.levels, 5);

    // Within one key it is the order of the blocks that counts: the first, with 7 levels, stays
    // and the second is ignored.
    const AdjustmentSettings twice =
        Read({{kApos, docwriter::LevelBlock{7}.data()}, {kApos, docwriter::LevelBlock{3}.data()}});
    EXPECT_EQ(twice.posterize.levels, 7);

    // "Abri" then "Abcd": the descriptor decides, whatever the order of the blocks.
    docwriter::BrightnessBlock fields;
    fields.brightness = 40;
    // The flag must be true here. With a false useLegacy the outcome would be BrightnessModern and
    // both numbers would read 0, which would not show that the descriptor had been chosen.
    docwriter::BrightnessDescriptor legacy = Descriptor(docwriter::BrightnessItems(-12, 30, true));
    // The fixed fields come first and hold 40, the descriptor comes last and holds -12. Getting
    // -12 shows that rank 0 beats rank 1, and the invert block between them at rank 7 changes
    // nothing.
    const AdjustmentSettings brightness = Read({{kAbri, fields.data()}, {kAinv, {}}, {kAbcd, legacy.data()}});
    EXPECT_EQ(brightness.kind, AdjustmentKind::BrightnessContrast);
    EXPECT_EQ(brightness.brightness.brightness, -12);
    EXPECT_EQ(brightness.brightness.contrast, 30);
}

TEST(AdjustmentKinds, ARecordWithoutAdjustmentKeysIsNoAdjustmentLayer) {
    imbrel::AdjustmentBlocks blocks;
    AdjustmentSettings settings{};
    // A marker that differs from the depth of 8 passed in. When ReadAdjustment returns false it
    // must not have written to the settings, so 99 has to survive.
    settings.depth = 99;
    EXPECT_FALSE(imbrel::ReadAdjustment(blocks, ColourModel::Rgb, 8, &settings));
    EXPECT_EQ(settings.depth, 99);
}

// One record and what must come of it. The blocks are offered in the order listed, model and depth
// are the document's, and what is printed with a failure to tell the rows apart.
struct CaseRow {
    const char* what;
    std::vector<RecordBlock> blocks;
    ColourModel model;
    int depth;
    AdjustmentCase expected;
    AdjustmentStatus status;
    const char* name;
};

// Besides naming each case, the rows fix the order of the checks. A depth of 32 comes before
// everything, so an unsupported kind or an empty block still gives Depth32. The colour model comes
// before the data: three bytes are too few for an exposure block, yet in CMYK the case is
// ExposureCmyk and not Malformed.
TEST(AdjustmentStatuses, EveryCaseIsNamed) {
    docwriter::HueBlock ranges;
    ranges.ranges[3].saturation = -20;
    // Copied from ranges before the master saturation is added, so both reasons to pass the layer
    // over are present and the row shows which is named: HueRanges.
    docwriter::HueBlock rangesAndMaster = ranges;
    rangesAndMaster.saturation = 10;
    docwriter::HueBlock masterSaturation;
    masterSaturation.saturation = 10;
    docwriter::HueBlock masterLightness;
    masterLightness.lightness = -5;
    // Lightness and a range hue are set on purpose. Without colorize either would have the layer
    // passed over, but with it the expected case is HueColorize and the status Approximate. In
    // CMYK the same block gives HueNotRgb, so the model is looked at before the colorize flag.
    docwriter::HueBlock colorize;
    colorize.colorize = 1;
    colorize.lightness = 30;
    colorize.ranges[0].hue = 10;
    // A hue shift is the one master setting that leaves the layer exact. Saturation or lightness
    // beside it would change the case.
    docwriter::HueBlock masterHue;
    masterHue.hue = 124;
    docwriter::HueBlock hueVersion;
    hueVersion.version = 1;
    docwriter::LevelsBlock levelsVersion;
    levelsVersion.version = 1;
    // The table flag and the version are set in separate blocks because each has a case of its
    // own.
    docwriter::CurvesBlock curvesTable;
    curvesTable.tableFlag = 1;
    docwriter::CurvesBlock curvesVersion;
    curvesVersion.version = 2;
    // This block and the next are complete, so only the value can make them malformed. A finite
    // value that is merely too large is clamped instead, as ExposureReadsItsThreeValues shows.
    docwriter::ExposureBlock notANumber;
    notANumber.gamma = std::numeric_limits<float>::quiet_NaN();
    docwriter::ExposureBlock infinite;
    infinite.offset = std::numeric_limits<float>::infinity();
    const Bytes modern = Descriptor(docwriter::BrightnessItems(10, 20, false)).data();
    // Differs from modern in the flag alone. In its row the "Abri" block beside it is empty and
    // the case is still Exact, so the fixed fields are not needed once the descriptor decides.
    const Bytes legacy = Descriptor(docwriter::BrightnessItems(10, 20, true)).data();
    const Bytes levels = docwriter::LevelsBlock{}.data();
    const Bytes unread = {1, 2, 3};  // no layout has so few bytes

    constexpr auto Rgb = ColourModel::Rgb;
    constexpr auto Grey = ColourModel::Grey;
    constexpr auto Cmyk = ColourModel::Cmyk;
    constexpr auto Applied = AdjustmentStatus::Applied;
    constexpr auto Approximate = AdjustmentStatus::Approximate;
    constexpr auto Over = AdjustmentStatus::PassedOver;
    // In the levels rows a gamma above 100 makes the result approximate only in a record that the
    // model uses: 0 to 3 in RGB, 0 to 4 in CMYK and 1 alone in grey. So record 4 with gamma 200
    // counts in CMYK but not in RGB. The record {200, 100, 0, 255, 300} has its black above its
    // white and is treated as an identity, so its gamma of 300 does not count either.
    const std::vector<CaseRow> rows = {
        {"invert", {{kAinv, {}}}, Cmyk, 16, AdjustmentCase::Exact, Applied, ""},
        {"posterize", {{kApos, docwriter::LevelBlock{4}.data()}}, Grey, 16, AdjustmentCase::Exact, Applied, ""},
        {"threshold in grey", {{kAthr, docwriter::LevelBlock{128}.data()}}, Grey, 8, AdjustmentCase::Exact, Applied, ""},
        {"threshold in CMYK, data unread", {{kAthr, unread}}, Cmyk, 8, AdjustmentCase::ThresholdCmyk, Over,
         "adjustment-threshold-cmyk"},
        {"levels", {{kAlev, levels}}, Cmyk, 16, AdjustmentCase::Exact, Applied, ""},
        {"levels, composite gamma above 1", {{kAlev, LevelsWith(0, {0, 255, 0, 255, 150}).data()}}, Rgb, 8,
         AdjustmentCase::LevelsGammaToe, Approximate, "adjustment-levels-gamma-toe"},
        {"levels, blue gamma above 1", {{kAlev, LevelsWith(3, {0, 255, 0, 255, 101}).data()}}, Rgb, 8,
         AdjustmentCase::LevelsGammaToe, Approximate, "adjustment-levels-gamma-toe"},
        {"levels, K gamma above 1", {{kAlev, LevelsWith(4, {0, 255, 0, 255, 200}).data()}}, Cmyk, 8,
         AdjustmentCase::LevelsGammaToe, Approximate, "adjustment-levels-gamma-toe"},
        {"levels, record 4 unused in RGB", {{kAlev, LevelsWith(4, {0, 255, 0, 255, 200}).data()}}, Rgb, 8,
         AdjustmentCase::Exact, Applied, ""},
        {"levels, composite unused in grey", {{kAlev, LevelsWith(0, {0, 255, 0, 255, 200}).data()}}, Grey, 8,
         AdjustmentCase::Exact, Applied, ""},
        {"levels, grey gamma above 1", {{kAlev, LevelsWith(1, {0, 255, 0, 255, 200}).data()}}, Grey, 8,
         AdjustmentCase::LevelsGammaToe, Approximate, "adjustment-levels-gamma-toe"},
        {"levels, gamma of an identity record", {{kAlev, LevelsWith(1, {200, 100, 0, 255, 300}).data()}}, Rgb, 8,
         AdjustmentCase::Exact, Applied, ""},
        {"levels, version", {{kAlev, levelsVersion.data()}}, Rgb, 8, AdjustmentCase::LevelsVersion, Over,
         "adjustment-levels-version"},
        {"curves", {{kAcrv, docwriter::CurvesBlock{}.data()}}, Rgb, 16, AdjustmentCase::Exact, Applied, ""},
        {"curves, tables", {{kAcrv, curvesTable.data()}}, Rgb, 8, AdjustmentCase::CurvesTable, Over,
         "adjustment-curves-table"},
        {"curves, version", {{kAcrv, curvesVersion.data()}}, Rgb, 8, AdjustmentCase::CurvesVersion, Over,
         "adjustment-curves-version"},
        {"exposure in grey", {{kAexp, docwriter::ExposureBlock{}.data()}}, Grey, 8, AdjustmentCase::Exact, Applied, ""},
        {"exposure in CMYK, data unread", {{kAexp, unread}}, Cmyk, 16, AdjustmentCase::ExposureCmyk, Over,
         "adjustment-exposure-cmyk"},
        {"exposure, gamma not a number", {{kAexp, notANumber.data()}}, Rgb, 8, AdjustmentCase::Malformed, Over,
         "adjustment-malformed"},
        {"exposure, infinite offset", {{kAexp, infinite.data()}}, Rgb, 8, AdjustmentCase::Malformed, Over,
         "adjustment-malformed"},
        {"brightness, fixed fields alone", {{kAbri, docwriter::BrightnessBlock{}.data()}}, Cmyk, 8,
         AdjustmentCase::Exact, Applied, ""},
        {"brightness, legacy descriptor", {{kAbcd, legacy}, {kAbri, {}}}, Rgb, 8, AdjustmentCase::Exact, Applied, ""},
        {"brightness, modern descriptor", {{kAbcd, modern}, {kAbri, docwriter::BrightnessBlock{}.data()}}, Rgb, 8,
         AdjustmentCase::BrightnessModern, Over, "adjustment-brightness-modern"},
        {"hue, master hue", {{kAhue, masterHue.data()}}, Rgb, 16, AdjustmentCase::Exact, Applied, ""},
        {"hue, older block", {{kAhu1, masterHue.data()}}, Rgb, 8, AdjustmentCase::Exact, Applied, ""},
        {"hue, colorize beside ranges and master", {{kAhue, colorize.data()}}, Rgb, 8, AdjustmentCase::HueColorize,
         Approximate, "adjustment-hue-colorize"},
        {"hue, ranges", {{kAhue, ranges.data()}}, Rgb, 8, AdjustmentCase::HueRanges, Over, "adjustment-hue-ranges"},
        {"hue, master saturation", {{kAhue, masterSaturation.data()}}, Rgb, 8,
         AdjustmentCase::HueMasterSaturationLightness, Over, "adjustment-hue-master-sl"},
        {"hue, master lightness", {{kAhue, masterLightness.data()}}, Rgb, 8,
         AdjustmentCase::HueMasterSaturationLightness, Over, "adjustment-hue-master-sl"},
        {"hue, ranges come before master", {{kAhue, rangesAndMaster.data()}}, Rgb, 8, AdjustmentCase::HueRanges, Over,
         "adjustment-hue-ranges"},
        {"hue in grey", {{kAhue, masterHue.data()}}, Grey, 8, AdjustmentCase::HueNotRgb, Over,
         "adjustment-hue-notrgb"},
        {"hue colorize in CMYK", {{kAhue, colorize.data()}}, Cmyk, 8, AdjustmentCase::HueNotRgb, Over,
         "adjustment-hue-notrgb"},
        {"hue, version", {{kAhue, hueVersion.data()}}, Rgb, 8, AdjustmentCase::HueVersion, Over,
         "adjustment-hue-version"},
        {"colour balance", {{FourCharKey("Abal"), unread}}, Rgb, 8, AdjustmentCase::ColourBalance, Over,
         "adjustment-balance"},
        {"vibrance", {{FourCharKey("Avib"), unread}}, Rgb, 8, AdjustmentCase::Vibrance, Over, "adjustment-vibrance"},
        {"black and white", {{FourCharKey("Abnw"), unread}}, Grey, 8, AdjustmentCase::BlackAndWhite, Over,
         "adjustment-blackwhite"},
        {"photo filter", {{FourCharKey("Aphf"), unread}}, Rgb, 16, AdjustmentCase::PhotoFilter, Over,
         "adjustment-photofilter"},
        {"channel mixer", {{FourCharKey("Amix"), unread}}, Cmyk, 8, AdjustmentCase::ChannelMixer, Over,
         "adjustment-mixer"},
        {"colour lookup", {{FourCharKey("Alut"), unread}}, Rgb, 8, AdjustmentCase::ColourLookup, Over,
         "adjustment-lookup"},
        {"gradient map", {{FourCharKey("Agrm"), unread}}, Rgb, 8, AdjustmentCase::GradientMap, Over,
         "adjustment-gradientmap"},
        {"selective colour", {{FourCharKey("Asel"), unread}}, Rgb, 8, AdjustmentCase::SelectiveColour, Over,
         "adjustment-selective"},
        {"32 bits", {{kAcrv, docwriter::CurvesBlock{}.data()}}, Rgb, 32, AdjustmentCase::Depth32, Over,
         "adjustment-32bit"},
        {"32 bits before the kind", {{FourCharKey("Abal"), unread}}, Grey, 32, AdjustmentCase::Depth32, Over,
         "adjustment-32bit"},
        {"32 bits before the data", {{kApos, {}}}, Cmyk, 32, AdjustmentCase::Depth32, Over, "adjustment-32bit"},
        {"malformed", {{kApos, {4}}}, Rgb, 8, AdjustmentCase::Malformed, Over, "adjustment-malformed"},
    };
    for (const CaseRow& row : rows) {
        const AdjustmentSettings settings = Read(row.blocks, row.model, row.depth);
        EXPECT_EQ(settings.outcome, row.expected) << row.what;
        EXPECT_EQ(settings.Status(), row.status) << row.what;
        EXPECT_STREQ(imbrel::AdjustmentCaseName(settings.outcome), row.name) << row.what;
        // Model and depth must be filled in for every row, also where the layer is passed over or
        // its data is malformed.
        EXPECT_EQ(settings.model, row.model) << row.what;
        EXPECT_EQ(settings.depth, row.depth) << row.what;
    }
    EXPECT_STREQ(imbrel::AdjustmentStatusName(Applied), "applied");
    EXPECT_STREQ(imbrel::AdjustmentStatusName(Approximate), "approximate");
    EXPECT_STREQ(imbrel::AdjustmentStatusName(Over), "passed over");
}

TEST(AdjustmentBlocks, PosterizeAndThresholdReadTheirLevel) {
    EXPECT_EQ(Read({{kApos, docwriter::LevelBlock{13}.data()}}).posterize.levels, 13);
    // 0x1234 has two different bytes, so reading them in the wrong order would give 0x3412. It
    // also shows that a large number of levels is kept as stored and not clamped on reading.
    EXPECT_EQ(Read({{kApos, docwriter::LevelBlock{0x1234, {}}.data()}}).posterize.levels, 0x1234);
    // The stored level is unsigned and is brought into 1 to 255: 0 becomes 1, and 256 becomes 255.
    // 0xFFFF tells the two readings apart, since taken as signed it would be -1 and end at 1
    // instead of 255.
    const std::vector<std::pair<std::uint16_t, int>> thresholds = {{1, 1}, {128, 128}, {255, 255}, {0, 1}, {256, 255},
                                                                   {0xFFFF, 255}};
    for (const auto& [stored, read] : thresholds) {
        EXPECT_EQ(Read({{kAthr, docwriter::LevelBlock{stored}.data()}}).threshold.level, read) << stored;
    }
}

TEST(AdjustmentBlocks, LevelsReadTheUsedRecordsWithTheirEndsOnTheScale) {
    docwriter::LevelsBlock block;
    // Every field of every record gets its own value, so a wrong offset or swapped fields show up.
    // Record 3, for example, holds 13, 203, 23, 233 and 53. The gammas stay below 100, which keeps
    // the outcome Exact for the ASSERT below.
    for (std::uint16_t i = 0; i < 5; ++i) {
        block.records[i] = {static_cast<std::uint16_t>(10 + i), static_cast<std::uint16_t>(200 + i),
                            static_cast<std::uint16_t>(20 + i), static_cast<std::uint16_t>(230 + i),
                            static_cast<std::uint16_t>(50 + i)};
    }
    block.records[5] = {1, 2, 3, 4, 5};  // unused
    // CMYK is the model that uses all five records, the composite and four channels. In RGB the
    // last one would not be in use.
    const AdjustmentSettings read = Read({{kAlev, block.data()}}, ColourModel::Cmyk);
    ASSERT_EQ(read.outcome, AdjustmentCase::Exact);
    for (int i = 0; i < 5; ++i) {
        const imbrel::LevelsRecord& record = read.levels.records[i];
        EXPECT_EQ(record.inputBlack, 10 + i);
        EXPECT_EQ(record.inputWhite, 200 + i);
        EXPECT_EQ(record.outputBlack, 20 + i);
        EXPECT_EQ(record.outputWhite, 230 + i);
        EXPECT_EQ(record.gamma, 50 + i);
    }

    docwriter::LevelsBlock beyond;
    // Each of the four ends is above 255 and must come back as 255. 256 is the smallest value that
    // has to be clamped, and 0xFFFF the largest that can be stored.
    beyond.records[2] = {300, 256, 1000, 0xFFFF, 5000};
    const imbrel::LevelsRecord clamped = Read({{kAlev, beyond.data()}}).levels.records[2];
    EXPECT_EQ(clamped.inputBlack, 255);
    EXPECT_EQ(clamped.inputWhite, 255);
    EXPECT_EQ(clamped.outputBlack, 255);
    EXPECT_EQ(clamped.outputWhite, 255);
    EXPECT_EQ(clamped.gamma, 5000);  // the function clamps it
}

// After the first 29 records a block may go on with an 8-byte head and further records. The count
// in that head covers all the records, the first 29 included, and must not promise more than the
// block holds.
TEST(AdjustmentBlocks, LevelsExtensionVariants) {
    docwriter::LevelsBlock without;
    without.extension = false;
    without.records[1].outputWhite = 99;
    // Each variant starts as a copy of an earlier one, so all of them keep the output white of 99
    // in record 1. The loop uses that value to check that the first records are read whatever
    // follows them.
    docwriter::LevelsBlock otherSignature = without;
    otherSignature.extension = true;
    otherSignature.extensionSignature = "Lvlz";
    otherSignature.recordCount = 60000;  // ignored with the signature
    docwriter::LevelsBlock fewRecords = without;
    fewRecords.extension = true;
    // Leaves no records after the extension's head, so a reader that took the count of 3 as three
    // further records would run past the end.
    fewRecords.records.resize(29);
    fewRecords.recordCount = 3;  // below 29: nothing more to read
    docwriter::LevelsBlock moreRecords = without;
    moreRecords.extension = true;
    // The extension's version is not compared with anything: with 7 the block still reads as
    // Exact.
    moreRecords.extensionVersion = 7;
    moreRecords.records.resize(100);
    docwriter::LevelsBlock countPastTheEnd = moreRecords;
    // One more record than the 100 present. The whole block is malformed then, even though every
    // record in use lies among the first 29.
    countPastTheEnd.recordCount = 101;
    const std::vector<std::pair<docwriter::LevelsBlock, AdjustmentCase>> variants = {
        {without, AdjustmentCase::Exact},
        {otherSignature, AdjustmentCase::Exact},
        {fewRecords, AdjustmentCase::Exact},
        {moreRecords, AdjustmentCase::Exact},
        {countPastTheEnd, AdjustmentCase::Malformed},
    };
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const AdjustmentSettings read = Read({{kAlev, variants[i].first.data()}});
        EXPECT_EQ(read.outcome, variants[i].second) << i;
        // For the malformed variant nothing is claimed about the records, so they are compared
        // only where the outcome is Exact.
        if (read.outcome == AdjustmentCase::Exact) {
            EXPECT_EQ(read.levels.records[1].outputWhite, 99) << i;
        }
    }
}

TEST(AdjustmentBlocks, CurvesReadOutputThenInputAndSortByInput) {
    // Channel 0 is stored out of order, with inputs 200, 0 and 90. Sorting by input gives 0 to 10,
    // 90 to 128 and 200 to 250. The curve of channel 2 falls, so sorting by output instead would
    // show there as well.
    docwriter::CurvesBlock block = Curves({List(0, {{250, 200}, {10, 0}, {128, 90}}), List(2, {{255, 0}, {0, 255}})});
    // Without the extra part the curves can only have come from the first part.
    block.extraPart = false;
    const AdjustmentSettings read = Read({{kAcrv, block.data()}});
    ASSERT_EQ(read.outcome, AdjustmentCase::Exact);
    using Points = std::vector<std::pair<int, int>>;
    EXPECT_EQ(PointsOf(read.curves.curves[0]), (Points{{0, 10}, {90, 128}, {200, 250}}));
    // A list goes to the curve with its channel's number, not to the next free one, so channel 1
    // stays without a curve between 0 and 2.
    EXPECT_EQ(read.curves.curves[1].count, 0);
    EXPECT_EQ(PointsOf(read.curves.curves[2]), (Points{{0, 255}, {255, 0}}));
    EXPECT_EQ(read.curves.curves[3].count, 0);
}

TEST(AdjustmentBlocks, CurvesTakeTheExtraPartWhenItIsThere) {
    using Points = std::vector<std::pair<int, int>>;
    const docwriter::PointList first = List(1, {{0, 0}, {255, 255}});
    const docwriter::PointList second = List(1, {{30, 0}, {220, 255}});
    const docwriter::PointList third = List(3, {{40, 0}, {200, 255}});

    docwriter::CurvesBlock replaced = Curves({first});
    // The extra part replaces the first and is not merged with it. Channel 1 is listed in the
    // first part only, so it must come out with no curve, while channel 3 comes from the extra
    // part.
    replaced.extraLists = std::vector<docwriter::PointList>{third};
    docwriter::CurvesBlock repeated = Curves({first});
    // Two lists for the same channel in one part: the later one stands. This is the opposite of
    // blocks, where the first of a key is kept.
    repeated.extraLists = std::vector<docwriter::PointList>{first, second};
    docwriter::CurvesBlock otherVersion = Curves({first});
    otherVersion.extraVersion = 5;
    otherVersion.extraLists = std::vector<docwriter::PointList>{third};
    docwriter::CurvesBlock otherSignature = otherVersion;
    // Goes back to version 4, so the signature is the only thing wrong with this block. Had the
    // copied 5 stayed, the row would pass without the signature being looked at.
    otherSignature.extraVersion = 4;
    otherSignature.extraSignature = "Crv!";
    // A list for a channel index past those used, between two that are: passed over in both parts.
    docwriter::CurvesBlock farChannel = Curves({first, List(7, {{1, 2}, {3, 4}, {5, 6}}), List(9, {})});
    // The list for channel 7 has three points that must be stepped over at their full length, or
    // the extra part behind them would not be found. Channel 600 then has to be skipped in the
    // same way to reach the second list for channel 1.
    farChannel.extraLists = std::vector<docwriter::PointList>{List(600, {{9, 9}}), second};

    const AdjustmentSettings fromExtra = Read({{kAcrv, replaced.data()}});
    EXPECT_EQ(fromExtra.curves.curves[1].count, 0);
    EXPECT_EQ(PointsOf(fromExtra.curves.curves[3]), (Points{{0, 40}, {255, 200}}));
    EXPECT_EQ(PointsOf(Read({{kAcrv, repeated.data()}}).curves.curves[1]), (Points{{0, 30}, {255, 220}}));
    // An extra part with another version or signature is ignored and is not an error: channel 1
    // keeps the points of the first part, and channel 3 gets none.
    for (const docwriter::CurvesBlock& ignored : {otherVersion, otherSignature}) {
        const AdjustmentSettings fromFirst = Read({{kAcrv, ignored.data()}});
        EXPECT_EQ(PointsOf(fromFirst.curves.curves[1]), (Points{{0, 0}, {255, 255}}));
        EXPECT_EQ(fromFirst.curves.curves[3].count, 0);
    }
    const AdjustmentSettings far = Read({{kAcrv, farChannel.data()}});
    EXPECT_EQ(far.outcome, AdjustmentCase::Exact);
    EXPECT_EQ(PointsOf(far.curves.curves[1]), (Points{{0, 30}, {255, 220}}));

    // Neither part lists a channel: the identity.
    const AdjustmentSettings empty = Read({{kAcrv, docwriter::CurvesBlock{}.data()}});
    // Guards the fixture's layout: 7 bytes of head and 10 of the extra part's head make 17, padded
    // to a multiple of four, which is 20.
    EXPECT_EQ(docwriter::CurvesBlock{}.data().size(), 20u);
    for (const imbrel::Curve& curve : empty.curves.curves) EXPECT_EQ(curve.count, 0);
}

TEST(AdjustmentBlocks, CurvesWithoutAUsableShapeAreNoCurve) {
    std::vector<docwriter::CurvePoint> many;
    // Inputs run from 0 to 256, so there is one point too many and the last input lies past 255.
    for (int i = 0; i < 257; ++i) many.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i)});
    const std::vector<std::pair<const char*, std::vector<docwriter::CurvePoint>>> lists = {
        {"no point", {}},
        {"one point", {{100, 100}}},
        {"one input twice", {{0, 0}, {90, 128}, {200, 128}, {255, 255}}},
        {"more points than inputs", many},
    };
    for (const auto& [what, points] : lists) {
        // The list for channel 3 follows the unusable one. Its two points show that a rejected
        // list is still stepped over correctly and does not spoil the rest of the block, which
        // stays Exact.
        docwriter::CurvesBlock block = Curves({List(2, points), List(3, {{0, 0}, {255, 255}})});
        const AdjustmentSettings read = Read({{kAcrv, block.data()}});
        EXPECT_EQ(read.outcome, AdjustmentCase::Exact) << what;
        EXPECT_EQ(read.curves.curves[2].count, 0) << what;
        EXPECT_EQ(read.curves.curves[3].count, 2) << what;
    }
    // 256 points, one per input, make a curve.
    many.pop_back();
    // With the 257th point gone, inputs 0 to 255 are each there once. That is the longest list
    // that can make a curve.
    EXPECT_EQ(Read({{kAcrv, Curves({List(1, many)}).data()}}).curves.curves[1].count, 256);
}

TEST(AdjustmentBlocks, CurvesKeepTheIndicesOfTheDocumentsChannels) {
    const docwriter::PointList line = List(0, {{0, 0}, {255, 255}});
    // Channel 1 starts at output 10 and the others at 0, so the check on the grey curve below can
    // tell that it came from list 1 and not from the composite.
    const std::vector<docwriter::PointList> all = {List(0, line.points), List(1, {{10, 0}, {255, 255}}),
                                                   List(2, line.points), List(3, line.points), List(4, line.points)};
    const AdjustmentSettings rgb = Read({{kAcrv, Curves(all).data()}}, ColourModel::Rgb);
    const AdjustmentSettings cmyk = Read({{kAcrv, Curves(all).data()}}, ColourModel::Cmyk);
    const AdjustmentSettings grey = Read({{kAcrv, Curves(all).data()}}, ColourModel::Grey);
    for (int index = 0; index < 5; ++index) {
        // RGB uses the composite and channels 1 to 3, CMYK one channel more. Grey uses index 1
        // alone, so code that applies a grey curve must look there and not at 0.
        EXPECT_EQ(rgb.curves.curves[index].count, index <= 3 ? 2 : 0) << index;
        EXPECT_EQ(cmyk.curves.curves[index].count, 2) << index;
        EXPECT_EQ(grey.curves.curves[index].count, index == 1 ? 2 : 0) << index;
    }
    EXPECT_EQ(grey.curves.curves[1].points[0].output, 10);

    // Greyscale with a composite curve and no grey one: the composite serves as the grey curve.
    const AdjustmentSettings greyFromComposite =
        Read({{kAcrv, Curves({List(0, {{20, 0}, {255, 255}})}).data()}}, ColourModel::Grey);
    // The composite's points appear at index 1 only. Index 0 stays empty, so the curve cannot be
    // applied twice.
    EXPECT_EQ(greyFromComposite.curves.curves[0].count, 0);
    ASSERT_EQ(greyFromComposite.curves.curves[1].count, 2);
    EXPECT_EQ(greyFromComposite.curves.curves[1].points[0].output, 20);
    // A grey list stands even when it makes no curve.
    const AdjustmentSettings greyListed =
        Read({{kAcrv, Curves({List(0, {{20, 0}, {255, 255}}), List(1, {{5, 5}})}).data()}}, ColourModel::Grey);
    // What stops the composite from stepping in is that a grey list is there, not that it gives a
    // curve. The single point {5, 5} makes none, and the count stays 0.
    EXPECT_EQ(greyListed.curves.curves[1].count, 0);
}

TEST(AdjustmentBlocks, ExposureReadsItsThreeValues) {
    docwriter::ExposureBlock block;
    block.version = 9;  // no other layout is known: read as it is
    // The three values are exact in binary floating point, so they can be compared with EXPECT_EQ
    // and need no tolerance.
    block.exposure = -1.25f;
    block.offset = 0.0625f;
    block.gamma = 1.5f;
    const AdjustmentSettings read = Read({{kAexp, block.data()}});
    ASSERT_EQ(read.outcome, AdjustmentCase::Exact);
    EXPECT_EQ(read.exposure.exposure, -1.25f);
    EXPECT_EQ(read.exposure.offset, 0.0625f);
    EXPECT_EQ(read.exposure.gamma, 1.5f);
    // Large but finite, so it is brought down to the limit of 1023 and the block stays usable.
    block.exposure = 1e30f;
    EXPECT_EQ(Read({{kAexp, block.data()}}).exposure.exposure, 1023.0f);
    // Infinity has to be caught before the clamp. Clamped first, it would turn into an ordinary
    // number at the limit and the block would no longer read as malformed.
    block.exposure = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(Read({{kAexp, block.data()}}).outcome, AdjustmentCase::Malformed);
}

TEST(AdjustmentBlocks, BrightnessFixedFieldsAreSigned) {
    Bytes data = docwriter::BrightnessBlock{}.data();
    // Written as raw bytes to fix both the byte order and the sign: 0xFFE9 is 65513 unsigned, and
    // 65513 - 65536 = -23. 0x0039 is 57.
    docwriter::Overwrite(data, 0, {0xFF, 0xE9, 0x00, 0x39});
    const AdjustmentSettings read = Read({{kAbri, data}});
    EXPECT_EQ(read.brightness.brightness, -23);
    EXPECT_EQ(read.brightness.contrast, 57);
    // Contrast is held to -100 to 100. The rows take the limits themselves, -101 as the first
    // value beyond one of them, and -32768, the lowest a 16-bit field can store.
    const std::vector<std::pair<std::int16_t, int>> contrasts = {{-100, -100}, {-101, -100}, {-32768, -100},
                                                                 {100, 100}, {150, 100}, {0, 0}};
    for (const auto& [stored, used] : contrasts) {
        docwriter::BrightnessBlock block;
        block.contrast = stored;
        EXPECT_EQ(Read({{kAbri, block.data()}}).brightness.contrast, used) << stored;
    }
}

// The walk looks for Brgh, Cntr and useLegacy, in whatever order they come, and stops once it has
// all three. If it cannot get that far, the outcome is BrightnessModern with both numbers at 0,
// and never Malformed.
TEST(AdjustmentBlocks, TheDescriptorsWalkFindsItsThreeItems) {
    using docwriter::BoolItem;
    using docwriter::LongItem;
    // These values go into an "Abri" block beside every descriptor. If a failed walk fell back to
    // the fixed fields, 77 and 66 would appear where the rows expect 0 and 0.
    const Bytes fields = [] {
        docwriter::BrightnessBlock block;
        block.brightness = 77;
        block.contrast = 66;
        return block.data();
    }();
    docwriter::DescriptorItem fourLongKey = LongItem("Brgh", 5);
    // Stores the four-character key with its length written out. The row expects it to be found
    // like any other Brgh.
    fourLongKey.keyLength = 4;
    // An item of a type the walk does not know, so it cannot step over it to the next item. Placed
    // before the last of the three items it ends the search without success, and placed after them
    // it is never reached.
    const docwriter::DescriptorItem text{"Nm  ", "TEXT", docwriter::Be32(0), std::nullopt};
    struct Walk {
        const char* what;
        docwriter::BrightnessDescriptor descriptor;
        AdjustmentCase expected;
        int brightness;
        int contrast;
    };
    docwriter::BrightnessDescriptor version = Descriptor(docwriter::BrightnessItems(1, 2, true));
    version.version = 15;
    docwriter::BrightnessDescriptor longName = Descriptor(docwriter::BrightnessItems(1, 2, true));
    // A name and a class identifier of other lengths move the items away from their usual offsets,
    // so the walk has to add up the stored lengths to find them.
    longName.name = {'B', 'r', 'C', 'o'};
    longName.classId = "brightnessEvent";
    // An item with the right key but the wrong type, or with the key in another case, does not
    // count as found, and the result is the same as if it were missing. Of two items with one key
    // the first stands: Brgh 3 and then 4 reads as 3.
    const std::vector<Walk> walks = {
        {"the editor's items", Descriptor(docwriter::BrightnessItems(-23, 40, true)), AdjustmentCase::Exact, -23, 40},
        {"useLegacy false", Descriptor(docwriter::BrightnessItems(-23, 40, false)), AdjustmentCase::BrightnessModern,
         0, 0},
        {"another order", Descriptor({BoolItem("useLegacy", true), LongItem("Cntr", -7), LongItem("Brgh", 3)}),
         AdjustmentCase::Exact, 3, -7},
        {"first of a key stands",
         Descriptor({LongItem("Brgh", 3), LongItem("Brgh", 4), LongItem("Cntr", 1), BoolItem("useLegacy", true)}),
         AdjustmentCase::Exact, 3, 1},
        {"a four-byte key with its length",
         Descriptor({fourLongKey, LongItem("Cntr", 1), BoolItem("useLegacy", true)}), AdjustmentCase::Exact, 5, 1},
        {"keys compare with case", Descriptor({LongItem("brgh", 3), LongItem("Cntr", 1), BoolItem("uselegacy", true)}),
         AdjustmentCase::BrightnessModern, 0, 0},
        {"a key of the wrong type",
         Descriptor({BoolItem("Brgh", true), LongItem("Cntr", 1), BoolItem("useLegacy", true)}),
         AdjustmentCase::BrightnessModern, 0, 0},
        {"an unknown type before the three",
         Descriptor({LongItem("Brgh", 3), text, LongItem("Cntr", 1), BoolItem("useLegacy", true)}),
         AdjustmentCase::BrightnessModern, 0, 0},
        {"an unknown type after the three",
         Descriptor({LongItem("Brgh", 3), LongItem("Cntr", 1), BoolItem("useLegacy", true), text}),
         AdjustmentCase::Exact, 3, 1},
        {"an item missing", Descriptor({LongItem("Brgh", 3), BoolItem("useLegacy", true)}),
         AdjustmentCase::BrightnessModern, 0, 0},
        {"a longer name and class", longName, AdjustmentCase::Exact, 1, 2},
        {"version", version, AdjustmentCase::BrightnessModern, 0, 0},
    };
    for (const Walk& walk : walks) {
        const AdjustmentSettings read = Read({{kAbcd, walk.descriptor.data()}, {kAbri, fields}});
        EXPECT_EQ(read.outcome, walk.expected) << walk.what;
        EXPECT_EQ(read.brightness.brightness, walk.brightness) << walk.what;
        EXPECT_EQ(read.brightness.contrast, walk.contrast) << walk.what;
    }

    // Counts and lengths past the end of the block.
    const Bytes editor = Descriptor(docwriter::BrightnessItems(1, 2, true)).data();
    // The offsets hold for the editor's descriptor only, whose head is 22 bytes long. 0xFFFFFFFF
    // name units would take 0x1FFFFFFFE bytes, which does not fit in 32 bits, so a product worked
    // out in 32 bits would wrap before it was compared with what is left.
    const std::vector<std::pair<std::size_t, Bytes>> edits = {
        {4, docwriter::Be32(0x7FFFFFFF)},   // name units
        {4, docwriter::Be32(0xFFFFFFFF)},   // name units, twice that in bytes
        {10, docwriter::Be32(0xFFFFFFF0)},  // class identifier
        {18, docwriter::Be32(0xFFFFFFFF)},  // item count: the walk ends at the three items first
        {22, docwriter::Be32(0x00010000)},  // the first item's key
    };
    for (const auto& [offset, value] : edits) {
        Bytes edited = editor;
        docwriter::Overwrite(edited, offset, value);
        // Offset 18 is the exception. The item count is far too large, but the three items are
        // found before the walk reaches the end of the block, so the count does no harm.
        EXPECT_EQ(Read({{kAbcd, edited}}).outcome, offset == 18 ? AdjustmentCase::Exact : AdjustmentCase::BrightnessModern)
            << offset;
    }
    Bytes fewItems = editor;
    // useLegacy is the sixth item. Its bytes are still in the block, but with a count of 5 the
    // walk must not go on to read them.
    docwriter::Overwrite(fewItems, 18, docwriter::Be32(5));  // the count ends before useLegacy
    EXPECT_EQ(Read({{kAbcd, fewItems}}).outcome, AdjustmentCase::BrightnessModern);
}

TEST(AdjustmentBlocks, HueReadsEveryFieldAndKeepsColorizeInRange) {
    docwriter::HueBlock block;
    block.colorize = 1;
    block.colorizeHue = -118;
    block.colorizeSaturation = 40;
    block.colorizeLightness = -30;
    block.hue = 124;
    block.saturation = -100;
    block.lightness = 100;
    // Each range gets a different triple, with hues at or below zero: range 3 holds -30, 4 and 97.
    // A wrong step between ranges, or a sign lost in reading, would show.
    for (std::int16_t i = 0; i < 6; ++i) {
        block.ranges[i].hue = static_cast<std::int16_t>(-10 * i);
        block.ranges[i].saturation = static_cast<std::int16_t>(i + 1);
        block.ranges[i].lightness = static_cast<std::int16_t>(100 - i);
    }
    // Leaves the block at the 100 bytes that CutShortAtEveryLength expects to be enough. Nothing
    // that is read may depend on the part behind them.
    block.trailingPart = false;
    EXPECT_EQ(block.data().size(), 100u);
    const AdjustmentSettings read = Read({{kAhue, block.data()}});
    EXPECT_EQ(read.outcome, AdjustmentCase::HueColorize);
    const imbrel::HueSettings& hue = read.hue;
    EXPECT_TRUE(hue.colorize);
    EXPECT_EQ(hue.colorizeHue, -118);
    EXPECT_EQ(hue.colorizeSaturation, 40);
    EXPECT_EQ(hue.colorizeLightness, -30);
    // The master values and the ranges are read even though colorize decides the outcome.
    EXPECT_EQ(hue.hue, 124);
    EXPECT_EQ(hue.saturation, -100);
    EXPECT_EQ(hue.lightness, 100);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(hue.ranges[i].hue, -10 * i);
        EXPECT_EQ(hue.ranges[i].saturation, i + 1);
        EXPECT_EQ(hue.ranges[i].lightness, 100 - i);
    }

    block.colorize = 2;  // any non-zero byte
    // Colorize saturation is held to 0 to 100 and lightness to -100 to 100. Here 150 becomes 100
    // and -150 becomes -100. The second pair below takes the other ends, with -5 going to 0 and
    // 101 to 100.
    block.colorizeSaturation = 150;
    block.colorizeLightness = -150;
    const AdjustmentSettings beyond = Read({{kAhue, block.data()}});
    EXPECT_TRUE(beyond.hue.colorize);
    EXPECT_EQ(beyond.hue.colorizeSaturation, 100);
    EXPECT_EQ(beyond.hue.colorizeLightness, -100);
    block.colorizeSaturation = -5;
    block.colorizeLightness = 101;
    EXPECT_EQ(Read({{kAhue, block.data()}}).hue.colorizeSaturation, 0);
    EXPECT_EQ(Read({{kAhue, block.data()}}).hue.colorizeLightness, 100);
}

// Every block cut after each of its bytes reads as the layout says, never past the cut.
TEST(AdjustmentBlocks, CutShortAtEveryLength) {
    // The editor's "Abcd": a head of 22 bytes, then items of 16, 16, 16, 17 and 13 bytes, and
    // useLegacy ends at 118.
    constexpr std::size_t kUseLegacyEnd = 22 + 16 + 16 + 16 + 17 + 13 + 18;
    const docwriter::PointList red = List(1, {{0, 10}, {255, 200}, {128, 100}});
    const docwriter::PointList blue = List(3, {{0, 255}, {255, 0}});
    const Bytes curves = Curves({red, blue}).data();
    // A list takes 2 bytes before its points here and 4 in the extra part, and a point takes 4.
    // With three and two points the first part ends at 7 + 14 + 10 = 31, and the extra part at 31
    // + 10 + 16 + 12 = 69.
    const std::size_t firstPartEnd = 7 + (2 + 3 * 4) + (2 + 2 * 4);
    const std::size_t extraEnd = firstPartEnd + 10 + (4 + 3 * 4) + (4 + 2 * 4);
    // 2 + 290 + 8 + 330 = 630 bytes: the version, 29 records, the extension's head and the 33
    // further records that the fixture writes by default.
    const std::size_t levelsEnd = 2 + 29 * 10 + 8 + 33 * 10;

    using Expected = std::function<AdjustmentCase(std::size_t)>;
    const auto from = [](std::size_t whole) {
        // For layouts with a single smallest length. From that length on every cut is Exact, so
        // the bytes behind it may be missing or present.
        return [whole](std::size_t cut) { return cut < whole ? AdjustmentCase::Malformed : AdjustmentCase::Exact; };
    };
    struct Cut {
        const char* what;
        std::uint32_t key;
        Bytes data;
        // A std::function because the rows hold different lambdas, some of which capture the
        // lengths worked out above.
        Expected expected;
    };
    const std::vector<Cut> cuts = {
        {"posterize", kApos, docwriter::LevelBlock{5}.data(), from(2)},
        {"threshold", kAthr, docwriter::LevelBlock{5}.data(), from(2)},
        {"exposure", kAexp, docwriter::ExposureBlock{}.data(), from(14)},
        {"brightness", kAbri, docwriter::BrightnessBlock{}.data(), from(7)},
        {"hue", kAhue, docwriter::HueBlock{}.data(), from(100)},
        {"descriptor", kAbcd, Descriptor(docwriter::BrightnessItems(5, 5, true)).data(),
         [](std::size_t cut) { return cut < kUseLegacyEnd ? AdjustmentCase::BrightnessModern : AdjustmentCase::Exact; }},
        // Fewer than 8 bytes after the 29 records: no extension.
        {"levels", kAlev, docwriter::LevelsBlock{}.data(),
         [levelsEnd](std::size_t cut) {
             // 292 bytes hold the 29 records. At 300 the extension's head is complete, and from
             // there on its records are required: a cut at 299 is Exact, one at 300 is Malformed,
             // and it stays so up to 629.
             const bool whole = (cut >= 292 && cut < 300) || cut >= levelsEnd;
             return whole ? AdjustmentCase::Exact : AdjustmentCase::Malformed;
         }},
        // Fewer than 10 bytes after the first part: no extra part.
        {"curves", kAcrv, curves,
         [firstPartEnd, extraEnd](std::size_t cut) {
             // Cuts from 31 to 40 leave the first part alone and are Exact. From 41 the extra
             // part's head is complete, so its lists must be too, and cuts up to 68 are Malformed.
             // From 69 only padding is missing.
             const bool whole = (cut >= firstPartEnd && cut < firstPartEnd + 10) || cut >= extraEnd;
             return whole ? AdjustmentCase::Exact : AdjustmentCase::Malformed;
         }},
    };
    // Checks the sums above against the fixture, since every expectation for curves rests on them.
    // 69 rounded up to a multiple of four is 72.
    ASSERT_EQ(curves.size(), (extraEnd + 3) / 4 * 4);
    for (const Cut& cut : cuts) {
        // Runs from an empty block up to and including the whole one, so the last round also
        // checks the uncut data.
        for (std::size_t length = 0; length <= cut.data.size(); ++length) {
            const AdjustmentSettings read = Read({{cut.key, docwriter::Truncate(cut.data, length)}});
            ASSERT_EQ(read.outcome, cut.expected(length)) << cut.what << " cut at " << length;
        }
    }
    // Cut inside the extra part's head, the first part stands.
    const AdjustmentSettings first = Read({{kAcrv, docwriter::Truncate(curves, firstPartEnd + 9)}});
    // The cut is at 40 bytes, one short of a complete extra head. Three points for channel 1 and
    // two for channel 3 show that the curves were really read, which the outcome alone does not.
    EXPECT_EQ(first.curves.curves[1].count, 3);
    EXPECT_EQ(first.curves.curves[3].count, 2);
}

}  // namespace
}  // namespace compose_test
