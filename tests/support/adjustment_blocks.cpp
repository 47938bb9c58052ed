// Adjustment blocks' data, big-endian, laid out field by field.
#include "tests/support/adjustment_blocks.h"

#include <cstring>

#include "tests/support/byte_sink.h"

namespace docwriter {
namespace {

// Turns the fields of each block struct into the bytes a document stores. Every data() fills its
// own ByteSink in stored order and hands the bytes over with Take(). Where a struct has an
// optional count or length, it replaces only the number written, never the content, so a test can
// make the two disagree. Padding here counts from the start of the block: 630 bytes get two zeros,
// 632 none.
void PadToFour(ByteSink& sink) { sink.Fill((4 - sink.size() % 4) % 4, 0); }

void I16(ByteSink& sink, std::int16_t value) { sink.U16(static_cast<std::uint16_t>(value)); }

void F32(ByteSink& sink, float value) {
    std::uint32_t bits = 0;
    // Copies the float's bits unchanged, so 1.0f is written as 3F 80 00 00; a cast to an integer
    // would convert the value instead.
    std::memcpy(&bits, &value, sizeof bits);
    sink.U32(bits);
}

void Text(ByteSink& sink, const std::string& text) {
    sink.Append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A descriptor's key or class identifier: four characters go with length 0.
void Identifier(ByteSink& sink, const std::string& text, std::optional<std::uint32_t> length) {
    // "Brgh" is written with length 0 and "useLegacy" with 9. A given length changes this word
    // only; the text still follows in full.
    sink.U32(length.value_or(text.size() == 4 ? 0 : static_cast<std::uint32_t>(text.size())));
    Text(sink, text);
}

void Record(ByteSink& sink, const LevelsRecord& record) {
    for (std::uint16_t field : {record.inputBlack, record.inputWhite, record.outputBlack, record.outputWhite,
                                record.gamma}) {
        sink.U16(field);
    }
}

void Points(ByteSink& sink, const PointList& list) {
    // The replacement count does not change how many points follow.
    sink.U16(list.countField.value_or(static_cast<std::uint16_t>(list.points.size())));
    for (const CurvePoint& point : list.points) {
        sink.U16(point.output);
        sink.U16(point.input);
    }
}

void Triple(ByteSink& sink, std::int16_t a, std::int16_t b, std::int16_t c) {
    I16(sink, a);
    I16(sink, b);
    I16(sink, c);
}

}  // namespace

Bytes LevelBlock::data() const {
    ByteSink sink;
    sink.U16(level);
    // The padding is written as given, not worked out, so a test can leave it out or change its
    // size.
    sink.Append(padding);
    return sink.Take();
}

Bytes LevelsBlock::data() const {
    constexpr std::size_t kBaseRecords = 29;
    ByteSink sink;
    sink.U16(version);
    for (std::size_t i = 0; i < records.size() && i < kBaseRecords; ++i) Record(sink, records[i]);
    if (extension) {
        Text(sink, extensionSignature);
        sink.U16(extensionVersion);
        // This count covers all records, not just those that follow. With the default 62, 29 stand
        // before the extension and 33 after this number: 2 + 290 + 8 + 330 = 630 bytes before
        // padding.
        sink.U16(recordCount.value_or(static_cast<std::uint16_t>(records.size())));
        for (std::size_t i = kBaseRecords; i < records.size(); ++i) Record(sink, records[i]);
    }
    PadToFour(sink);
    return sink.Take();
}

CurvesBlock CompositeAndFirstChannelCurves() {
    PointList composite;
    // Each pair is output, then input, so {150, 100} lifts input 100 to 150.
    composite.points = {{0, 0}, {150, 100}, {255, 255}};
    PointList first;
    first.channel = 1;
    first.points = {{20, 0}, {255, 230}};
    CurvesBlock curves;
    curves.lists = {composite, first};
    return curves;
}

Bytes CurvesBlock::data() const {
    ByteSink sink;
    sink.U8(tableFlag);
    sink.U16(version);
    std::uint32_t bits = 0;
    // Channels 0 and 1 give 3, and a repeated channel sets its bit once. Channels must stay below
    // 32, the width of the shifted number.
    for (const PointList& list : lists) bits |= std::uint32_t{1} << list.channel;
    sink.U32(channelSet.value_or(bits));
    for (const PointList& list : lists) Points(sink, list);
    if (extraPart) {
        const std::vector<PointList>& items = extraLists.value_or(lists);
        Text(sink, extraSignature);
        sink.U16(extraVersion);
        sink.U32(itemCount.value_or(static_cast<std::uint32_t>(items.size())));
        for (const PointList& item : items) {
            // Here each item names its channel; in the first part only the bits above tell which
            // channels the lists belong to.
            sink.U16(item.channel);
            Points(sink, item);
        }
    }
    PadToFour(sink);
    return sink.Take();
}

Bytes ExposureBlock::data() const {
    ByteSink sink;
    sink.U16(version);
    F32(sink, exposure);
    F32(sink, offset);
    F32(sink, gamma);
    // Brings the block to 16 bytes, a multiple of 4 without PadToFour.
    sink.U16(0);
    return sink.Take();
}

Bytes BrightnessBlock::data() const {
    ByteSink sink;
    I16(sink, brightness);
    I16(sink, contrast);
    sink.U16(mean);
    sink.U8(labOnly);
    sink.U8(0);
    return sink.Take();
}

DescriptorItem LongItem(std::string key, std::int32_t value) {
    return {std::move(key), "long", Be32(static_cast<std::uint32_t>(value)), std::nullopt};
}

DescriptorItem BoolItem(std::string key, bool value) {
    return {std::move(key), "bool", Bytes{static_cast<std::uint8_t>(value ? 1 : 0)}, std::nullopt};
}

std::vector<DescriptorItem> BrightnessItems(std::int32_t brightness, std::int32_t contrast, bool useLegacy) {
    return {LongItem("Vrsn", 1),           LongItem("Brgh", brightness), LongItem("Cntr", contrast),
            LongItem("means", 127),        BoolItem("Lab ", false),      BoolItem("useLegacy", useLegacy),
            BoolItem("Auto", false)};
}

Bytes BrightnessDescriptor::data() const {
    ByteSink sink;
    sink.U32(version);
    // The count is in UTF-16 units, not bytes: the default name is a count of 1 and one zero unit.
    sink.U32(static_cast<std::uint32_t>(name.size()));
    for (std::uint16_t unit : name) sink.U16(unit);
    Identifier(sink, classId, std::nullopt);
    sink.U32(itemCount.value_or(static_cast<std::uint32_t>(items.size())));
    for (const DescriptorItem& item : items) {
        Identifier(sink, item.key, item.keyLength);
        Text(sink, item.type);
        sink.Append(item.value);
    }
    // Items follow each other unaligned, a bool being a single byte, so padding is added once, at
    // the very end.
    PadToFour(sink);
    return sink.Take();
}

Bytes HueBlock::data() const {
    ByteSink sink;
    sink.U16(version);
    sink.U8(colorize);
    sink.U8(0);
    Triple(sink, colorizeHue, colorizeSaturation, colorizeLightness);
    Triple(sink, hue, saturation, lightness);
    for (const HueRange& range : ranges) {
        for (std::int16_t point : range.breakPoints) I16(sink, point);
        Triple(sink, range.hue, range.saturation, range.lightness);
    }
    // The block has 100 bytes up to here and 136 with the six triples, so neither form needs
    // padding.
    if (trailingPart) {
        for (int rangeHue = 0; rangeHue < 360; rangeHue += 60) Triple(sink, static_cast<std::int16_t>(rangeHue), 100, 50);
    }
    return sink.Take();
}

}  // namespace docwriter
