// The test writer's adjustment blocks, byte for byte where the layout fixes them, so that the
// reading tests do not share a mistake with the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/adjustment_blocks.h"
#include "tests/support/bytes.h"

namespace compose_test {
namespace {

using docwriter::Bytes;

// The characters alone, without a terminating zero, as tags stand in the blocks.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Joins parts in order, so that an expected block can be written field by field; a braced list
// such as {0, 0} becomes a part of two bytes.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Finds `part` at any offset, for items whose position the test does not fix.
bool Contains(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// Mostly default blocks, so the sizes come from the fixed layout rather than from chosen values.
TEST(AdjustmentBlockWriter, LengthsOfTheEditorsBlocks) {
    docwriter::HueBlock shortHue;
    shortHue.trailingPart = false;
    EXPECT_EQ(docwriter::LevelBlock{}.data().size(), 4u);
    EXPECT_EQ(docwriter::ExposureBlock{}.data().size(), 16u);
    EXPECT_EQ(docwriter::BrightnessBlock{}.data().size(), 8u);
    EXPECT_EQ(docwriter::HueBlock{}.data().size(), 136u);
    // Without the trailing part, 16 bytes of header and master values are followed by six ranges
    // of 14 bytes: 16 + 84 = 100.
    EXPECT_EQ(shortHue.data().size(), 100u);
    // The version and 29 records of 10 bytes make 292, the tag with its two numbers brings it to
    // 300, the 33 records from 29 to 61 to 630, and two more bytes give 632.
    EXPECT_EQ(docwriter::LevelsBlock{}.data().size(), 632u);
    // With no lists there are 7 bytes of header and 10 of the extra part, 17 in all, filled up to
    // 20.
    EXPECT_EQ(docwriter::CurvesBlock{}.data().size(), 20u);
    EXPECT_EQ(docwriter::BrightnessDescriptor{}.data().size(), 132u);  // 131 and a byte of padding
}

TEST(AdjustmentBlockWriter, FieldsInTheirPlaces) {
    docwriter::BrightnessBlock fixed;
    // A negative value shows the two's complement form, high byte first: -23 is 0xFFE9.
    fixed.brightness = -23;
    fixed.contrast = 57;
    EXPECT_EQ(fixed.data(), (Bytes{0xFF, 0xE9, 0x00, 0x39, 0x00, 0x7F, 0x00, 0x00}));

    docwriter::ExposureBlock exposure;
    // These three values have exact binary forms, so their bit patterns can be written out without
    // rounding.
    exposure.exposure = 1.0f;
    exposure.offset = -0.5f;
    exposure.gamma = 2.0f;
    EXPECT_EQ(exposure.data(), Join({docwriter::Be16(1), docwriter::Be32(0x3F800000), docwriter::Be32(0xBF000000),
                                     docwriter::Be32(0x40000000), docwriter::Be16(0)}));

    // Output first, then input; the extra part restates the list under its index.
    docwriter::CurvesBlock curves;
    // Every byte of the points differs, so swapped bytes or a swapped pair cannot go unnoticed.
    curves.lists = {{2, {{0x0102, 0x0304}, {0x0506, 0x0708}}, std::nullopt}};
    const Bytes list = {0x00, 0x02, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // The header marks list 2 by bit 2, which is 4, whereas the extra part gives the index itself.
    // The parts add up to 39 bytes, and the last zero makes 40.
    EXPECT_EQ(curves.data(), Join({{0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04}, list, Text("Crv "), docwriter::Be16(4),
                                   docwriter::Be32(1), docwriter::Be16(2), list, {0}}));

    docwriter::LevelsBlock levels;
    levels.records[0] = {1, 2, 3, 4, 5};
    // Record 29 is the first after the tag: 2 + 29 x 10 = 292 is where the tag begins, and the
    // record follows 8 bytes later.
    levels.records[29] = {6, 7, 8, 9, 10};
    const Bytes data = levels.data();
    EXPECT_EQ(docwriter::Truncate(data, 12), Join({docwriter::Be16(2), docwriter::Be16(1), docwriter::Be16(2),
                                                   docwriter::Be16(3), docwriter::Be16(4), docwriter::Be16(5)}));
    EXPECT_EQ(Bytes(data.begin() + 292, data.begin() + 310),
              Join({Text("Lvls"), docwriter::Be16(3), docwriter::Be16(62), docwriter::Be16(6), docwriter::Be16(7),
                    docwriter::Be16(8), docwriter::Be16(9), docwriter::Be16(10)}));

    docwriter::HueBlock hue;
    hue.colorize = 1;
    hue.colorizeHue = -118;
    hue.hue = 124;
    // Sets the last field of the first range, so that the 14 bytes compared below span the whole
    // range: its four bounds 315, 345, 15 and 45, then hue, saturation and lightness, with -3 as
    // 0xFFFD.
    hue.ranges[0].lightness = -3;
    const Bytes hueData = hue.data();
    EXPECT_EQ(docwriter::Truncate(hueData, 12), (Bytes{0, 2, 1, 0, 0xFF, 0x8A, 0, 25, 0, 0, 0, 124}));
    EXPECT_EQ(Bytes(hueData.begin() + 16, hueData.begin() + 30),
              (Bytes{0x01, 0x3B, 0x01, 0x59, 0, 15, 0, 45, 0, 0, 0, 0, 0xFF, 0xFD}));
}

TEST(AdjustmentBlockWriter, DescriptorItemsAsTheEditorWritesThem) {
    docwriter::BrightnessDescriptor written;
    // The -7 checks the sign in a 32-bit field, where it is written as 0xFFFFFFF9.
    written.items = docwriter::BrightnessItems(20, -7, true);
    const Bytes descriptor = written.data();
    // Version 16, a name of one unit 00 00, class identifier "null" with length 0, 7 items.
    EXPECT_EQ(docwriter::Truncate(descriptor, 22),
              Join({docwriter::Be32(16), docwriter::Be32(1), {0, 0}, docwriter::Be32(0), Text("null"),
                    docwriter::Be32(7)}));
    // A name that is not a four-character key carries its length, 9 here and 5 for "means", while
    // "Brgh" and "Cntr" are written with length 0.
    EXPECT_TRUE(Contains(descriptor, Join({{0, 0, 0, 9}, Text("useLegacybool"), {1}})));
    EXPECT_TRUE(Contains(descriptor, Join({docwriter::Be32(0), Text("Brghlong"), docwriter::Be32(20)})));
    EXPECT_TRUE(Contains(descriptor, Join({docwriter::Be32(0), Text("Cntrlong"), docwriter::Be32(0xFFFFFFF9)})));
    EXPECT_TRUE(Contains(descriptor, Join({docwriter::Be32(5), Text("meanslong"), docwriter::Be32(127)})));
}

}  // namespace
}  // namespace compose_test
