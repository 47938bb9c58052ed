// Writes the seed corpus of both fuzz targets: small documents of every colour mode, depth and
// compression, with layers, masks, groups, adjustment layers and resources, and the raw inputs cut
// from them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/adjustment_blocks.h"
#include "tests/support/document_writer.h"

namespace {

using docwriter::Bytes;
using docwriter::Document;
using docwriter::Plane;

constexpr std::uint32_t kWidth = 7;
constexpr std::uint32_t kHeight = 5;

// Samples that vary from pixel to pixel and from plane to plane, within the depth, with runs in them
// so that packed rows have repeats as well as literals; light levels at depth 32, some of them
// outside 0..1.
Plane Pattern(std::size_t samples, std::uint16_t depth, unsigned seed) {
    if (depth == 32) {
        std::vector<float> levels(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            levels[i] = i % 5 < 2 ? static_cast<float>(seed) / 9.0f : static_cast<float>((i * 37 + seed * 11) % 110) / 100.0f - 0.05f;
        }
        return Plane(std::move(levels));
    }
    const std::uint32_t top = depth >= 16 ? 0xFFFF : (1u << depth) - 1;
    std::vector<std::uint16_t> wide(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        const std::uint32_t value = i % 5 < 2 ? seed * 29 : static_cast<std::uint32_t>(i * 37 + seed * 11);
        wide[i] = static_cast<std::uint16_t>(depth >= 16 ? value * 257 : value & top);
    }
    if (depth >= 16) return Plane(std::move(wide));
    return Plane(Bytes(wide.begin(), wide.end()));
}

std::vector<Plane> Planes(int count, std::size_t samples, std::uint16_t depth) {
    std::vector<Plane> planes;
    for (int i = 0; i < count; ++i) planes.push_back(Pattern(samples, depth, static_cast<unsigned>(i + 1)));
    return planes;
}

Document Composite(std::uint16_t mode, std::uint16_t depth, int channels, std::uint16_t compression) {
    Document doc(mode, depth, kWidth, kHeight, static_cast<std::uint16_t>(channels));
    doc.composite.planes = Planes(channels, kWidth * kHeight, depth);
    doc.composite.compression = compression;
    return doc;
}

void WithColorTable(Document& doc) {
    Bytes red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<std::uint8_t>(i);
        green[i] = static_cast<std::uint8_t>(255 - i);
        blue[i] = static_cast<std::uint8_t>(i * 7);
    }
    doc.colorTable(red, green, blue);
}

// Two layers: one with transparency and a relative, inverted user mask that reaches past it, one
// with blending ranges; resolution and guides in the resources. `colour` and `mask` are the
// compressions of the colour channels and of the mask.
void WithLayers(Document& doc, std::uint16_t depth, int colors, std::uint16_t colour = docwriter::Packed,
                std::uint16_t mask = docwriter::Packed) {
    doc.resolution(300.0).guide(3200, 0).guide(-64, 1);
    docwriter::Layer& masked = doc.addLayer({1, 1, 4, 6}).name("Masked").opacity(200);
    masked.channel(docwriter::Transparency, Pattern(15, depth, 3));
    for (int c = 0; c < colors; ++c) masked.channel(static_cast<std::int16_t>(c), Pattern(15, depth, 4 + c));
    masked.userMask({-1, 2, 3, 8}, Pattern(24, depth, 9), mask).relative().inverted().defaultColor(255);

    docwriter::Layer& plain = doc.addLayer({0, 2, 5, 5}).name("Plain").blendMode("mul ").hidden();
    for (int c = 0; c < colors; ++c) plain.channel(static_cast<std::int16_t>(c), Pattern(15, depth, 6 + c), colour);
    plain.blendingRanges(Bytes(16, 0x80));
}

// Layers as documents of 16 and 32 bits keep them: in the layer block after other tagged blocks,
// zip channels with and without prediction, a second mask, and an empty layer stored upside down.
Document InLayerBlock(std::uint16_t mode, std::uint16_t depth, int colors) {
    Document doc = Composite(mode, depth, colors, docwriter::Raw);
    doc.globalMaskInfo.content = Bytes(3, 0);
    doc.taggedBlock("note", Bytes(6, 0x11));
    doc.layersInBlock(depth == 32 ? "Ly32" : "Ly16");
    WithLayers(doc, depth, colors, docwriter::ZipPredicted, docwriter::Zip);
    doc.layerAt(0).channel(-3, Pattern(15, depth, 12), docwriter::ZipPredicted);
    doc.addLayer({0, 0, -1, 0}).name("Empty").channel(0, {}, docwriter::Zip);
    return doc;
}

// Groups as records hold them, with every record block and both mask parts: an isolated group with
// a knockout layer and a clipping chain inside a pass-through group, a layer that clips without
// blending as a group, a closing record without its end marker, and Unicode names with a surrogate
// pair and an unpaired surrogate.
Document WithGroups(std::uint16_t mode, std::uint16_t depth, int colors) {
    Document doc = Composite(mode, depth, colors, docwriter::Raw);
    doc.versionInfo(false);
    auto colourLayer = [&](docwriter::Rect bounds, unsigned seed) -> docwriter::Layer& {
        docwriter::Layer& layer = doc.addLayer(bounds);
        const std::size_t samples = bounds.Width() * bounds.Height();
        layer.channel(docwriter::Transparency, Pattern(samples, depth, seed), docwriter::Packed);
        for (int c = 0; c < colors; ++c) {
            layer.channel(static_cast<std::int16_t>(c), Pattern(samples, depth, seed + 1 + c), docwriter::Packed);
        }
        return layer;
    };
    colourLayer({0, 0, kHeight, kWidth}, 1).name("Backdrop").unicodeName(u"Backdrop \U0001F600", {0, 0});
    doc.groupEnd();
    doc.groupEnd();
    colourLayer({1, 1, 4, 6}, 3).name("Knocks out").knockout().fill(128).blendMode("scrn");
    doc.group("Isolated", "mul ").opacity(200).fill(100);
    docwriter::Layer& base = colourLayer({0, 2, 5, 5}, 5).name("Base").fill(64);
    base.userMask({0, 0, 2, 3}, Pattern(6, depth, 7)).userDensity(200).userFeather(1.5).vectorDensity(100);
    base.secondMask({1, 1, 4, 4}, Pattern(9, depth, 9)).secondDefaultColor(255).secondFlags(0x04).vectorFeather(0.5);
    colourLayer({0, 0, 3, 3}, 10).name("Clipped").clipping(1).blendMode("over");
    colourLayer({2, 2, 5, 7}, 12).name("Clipped apart").clipping(1).clipsAsGroup(false).hidden();
    doc.group("Pass-through", "pass", docwriter::ClosedGroup).unicodeName(u"Pass \xD800 through");
    doc.group("Unopened", "norm");
    colourLayer({0, 0, kHeight, kWidth}, 14).name("Legacy").sectionDivider(0, "norm", 0, "Lgrn").block("odd!", {1, 2, 3});
    return doc;
}

// Every adjustment block with data the layouts read, each set off its defaults where it has a field
// that decides a case, and the blocks of the kinds passed over unread.
std::vector<std::pair<std::string, Bytes>> AdjustmentBlocks() {
    docwriter::LevelsBlock levels;
    levels.records[0] = {10, 240, 5, 250, 80};
    levels.records[1].gamma = 150;
    docwriter::CurvesBlock curves;
    curves.lists = {{0, {{0, 0}, {200, 90}, {255, 255}}, std::nullopt}, {2, {{40, 0}, {255, 200}}, std::nullopt}};
    docwriter::HueBlock colorize;
    colorize.colorize = 1;
    colorize.colorizeHue = -118;
    docwriter::HueBlock rotate;
    rotate.hue = 124;
    rotate.trailingPart = false;
    docwriter::BrightnessDescriptor modern;
    return {
        {"Abri", docwriter::BrightnessBlock{20, 57, 127, 0}.data()},
        {"Alev", levels.data()},
        {"Acrv", curves.data()},
        {"Aexp", docwriter::ExposureBlock{1, 0.5f, 0.02f, 1.2f}.data()},
        {"Ahue", colorize.data()},
        {"Ahu1", rotate.data()},
        {"Ainv", {}},
        {"Apos", docwriter::LevelBlock{5, {0, 0}}.data()},
        {"Athr", docwriter::LevelBlock{128, {0, 0}}.data()},
        {"Abal", Bytes(40, 1)},
        {"Avib", Bytes(8, 2)},
        {"Abnw", Bytes(12, 3)},
        {"Aphf", Bytes(16, 4)},
        {"Amix", Bytes(20, 5)},
        {"Alut", Bytes(24, 6)},
        {"Agrm", Bytes(28, 7)},
        {"Asel", Bytes(32, 8)},
    };
}

// A pixel backdrop under one adjustment layer per block (and a brightness/contrast descriptor beside
// its fields, legacy and modern), one masked, one clipped to the one below, one inside an isolated
// group, the blocks signed `signature`; with `cut` every block holds only the first half of its data.
// The last record's curves reach past its end.
Document WithAdjustments(std::uint16_t mode, std::uint16_t depth, int colors, bool cut,
                         const std::string& signature = "IMBR") {
    Document doc = Composite(mode, depth, colors, docwriter::Raw);
    doc.versionInfo(false);
    docwriter::Layer& backdrop = doc.addLayer({0, 0, kHeight, kWidth}).name("Backdrop");
    for (int c = 0; c < colors; ++c) {
        backdrop.channel(static_cast<std::int16_t>(c), Pattern(kWidth * kHeight, depth, 1 + c), docwriter::Packed);
    }
    auto adjustment = [&](std::string name, std::vector<std::pair<std::string, Bytes>> blocks) -> docwriter::Layer& {
        docwriter::Layer& layer = doc.adjustmentLayer(std::move(name), {});
        for (auto& [key, data] : blocks) {
            if (cut) data.resize(data.size() / 2);
            layer.addBlock(key, std::move(data)).signature = signature;
        }
        return layer;
    };
    docwriter::BrightnessDescriptor legacy;
    legacy.items = docwriter::BrightnessItems(-23, -26, true);
    adjustment("Legacy", {{"Abcd", legacy.data()}, {"Abri", Bytes(8, 0)}});
    adjustment("Modern", {{"Abcd", docwriter::BrightnessDescriptor{}.data()}});
    const std::vector<std::pair<std::string, Bytes>> blocks = AdjustmentBlocks();
    for (const auto& block : blocks) adjustment(block.first, {block});
    doc.layerAt(3).userMask({1, 1, 4, 5}, Pattern(12, depth, 9)).defaultColor(255);
    doc.layerAt(4).clipping(1);
    doc.groupEnd();
    adjustment("Inside", {{"Ainv", {}}}).opacity(128).blendMode("mul ");
    doc.group("Isolated", "norm");
    doc.adjustmentLayer("Past its end", {}).addBlock("Acrv", blocks[2].second).lengthField = 0x400;
    return doc;
}

Document AsLarge(Document doc) {
    doc.version(docwriter::LargeVersion);
    return doc;
}

struct Seed {
    std::string name;
    Document doc;
};

std::vector<Seed> Documents() {
    using namespace docwriter;
    std::vector<Seed> seeds;
    for (const std::uint16_t compression : {Raw, Packed}) {
        const std::string how = compression == Raw ? "-raw" : "-packed";
        seeds.push_back({"bitmap" + how, Composite(BitmapMode, 1, 1, compression)});
        for (const std::uint16_t depth : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{4}, std::uint16_t{8}, std::uint16_t{16}}) {
            seeds.push_back({"grey" + std::to_string(depth) + how, Composite(GreyMode, depth, 1, compression)});
        }
        seeds.push_back({"grey-alpha" + how, Composite(GreyMode, 8, 2, compression)});
        Document indexed = Composite(IndexedMode, 8, 1, compression);
        WithColorTable(indexed);
        seeds.push_back({"indexed" + how, std::move(indexed)});
        seeds.push_back({"rgb8" + how, Composite(RgbMode, 8, 3, compression)});
        seeds.push_back({"rgba8" + how, Composite(RgbMode, 8, 4, compression)});
        seeds.push_back({"rgb16" + how, Composite(RgbMode, 16, 3, compression)});
        seeds.push_back({"rgba16" + how, Composite(RgbMode, 16, 4, compression)});
        seeds.push_back({"cmyk8" + how, Composite(CmykMode, 8, 4, compression)});
        seeds.push_back({"cmyka8" + how, Composite(CmykMode, 8, 5, compression)});
        seeds.push_back({"cmyk16" + how, Composite(CmykMode, 16, 4, compression)});
        seeds.push_back({"duotone" + how, Composite(DuotoneMode, 8, 1, compression)});
    }

    Document rgb = Composite(RgbMode, 8, 3, Packed);
    WithLayers(rgb, 8, 3);
    rgb.resource(4000, Bytes{1, 2, 3}).name = "odd";
    seeds.push_back({"rgb8-layers", std::move(rgb)});
    Document grey = Composite(GreyMode, 8, 1, Raw);
    WithLayers(grey, 8, 1);
    seeds.push_back({"grey8-layers", std::move(grey)});
    Document cmyk = Composite(CmykMode, 8, 4, Raw);
    WithLayers(cmyk, 8, 4);
    seeds.push_back({"cmyk8-layers", std::move(cmyk)});
    Document rgb16 = Composite(RgbMode, 16, 3, Raw);
    WithLayers(rgb16, 16, 3);
    seeds.push_back({"rgb16-layers", std::move(rgb16)});
    Document indexed = Composite(IndexedMode, 8, 1, Packed);
    WithColorTable(indexed);
    WithLayers(indexed, 8, 1);
    indexed.layerAt(0).transparencyProtected();
    seeds.push_back({"indexed-layers", std::move(indexed)});
    Document lab = Composite(LabMode, 8, 3, Packed);
    WithLayers(lab, 8, 3);
    seeds.push_back({"lab8-layers", std::move(lab)});
    for (const std::uint16_t compression : {Raw, Packed}) {
        const std::string how = compression == Raw ? "-raw" : "-packed";
        seeds.push_back({"grey32" + how, Composite(GreyMode, 32, 1, compression)});
        seeds.push_back({"rgba32" + how, Composite(RgbMode, 32, 4, compression)});
    }
    seeds.push_back({"rgb16-layer-block", InLayerBlock(RgbMode, 16, 3)});
    seeds.push_back({"grey16-layer-block", InLayerBlock(GreyMode, 16, 1)});
    seeds.push_back({"cmyk16-layer-block", InLayerBlock(CmykMode, 16, 4)});
    seeds.push_back({"rgb32-layer-block", InLayerBlock(RgbMode, 32, 3)});
    seeds.push_back({"grey32-layer-block", InLayerBlock(GreyMode, 32, 1)});
    seeds.push_back({"lab16-layer-block", InLayerBlock(LabMode, 16, 3)});
    Document zip8 = Composite(RgbMode, 8, 3, Packed);
    WithLayers(zip8, 8, 3, docwriter::ZipPredicted, docwriter::Zip);
    seeds.push_back({"rgb8-layers-zip", std::move(zip8)});
    Document zipBitmap = Composite(BitmapMode, 1, 1, Raw);
    zipBitmap.addLayer({0, 0, kHeight, kWidth}).channel(0, Pattern(kWidth * kHeight, 1, 3), docwriter::Zip);
    seeds.push_back({"bitmap-layer-zip", std::move(zipBitmap)});

    // Large documents: 8-byte lengths, 4-byte row counts, the layer block and a note signed "IMB8".
    for (const std::uint16_t compression : {Raw, Packed}) {
        const std::string how = compression == Raw ? "-raw" : "-packed";
        Document large = Composite(RgbMode, 8, 3, compression);
        WithLayers(large, 8, 3);
        seeds.push_back({"large-rgb8-layers" + how, AsLarge(std::move(large))});
        seeds.push_back({"large-grey16" + how, AsLarge(Composite(GreyMode, 16, 1, compression))});
    }
    Document largeBlock = InLayerBlock(RgbMode, 16, 3);
    largeBlock.taggedBlockAt(0).signature = "IMB8";
    seeds.push_back({"large-rgb16-layer-block", AsLarge(std::move(largeBlock))});
    seeds.push_back({"large-grey32-layer-block", AsLarge(InLayerBlock(GreyMode, 32, 1))});
    Document largeZip = Composite(RgbMode, 8, 3, Packed);
    WithLayers(largeZip, 8, 3, docwriter::ZipPredicted, docwriter::Zip);
    seeds.push_back({"large-rgb8-layers-zip", AsLarge(std::move(largeZip))});

    Document disabled = Composite(GreyMode, 8, 1, Raw);
    docwriter::Layer& layer = disabled.addLayer({0, 0, kHeight, kWidth}).name("Disabled mask");
    layer.channel(0, Pattern(kWidth * kHeight, 8, 2));
    layer.userMask({1, 1, 3, 3}, Pattern(4, 8, 5)).disabled();
    seeds.push_back({"grey8-disabled-mask", std::move(disabled)});
    seeds.push_back({"rgb8-groups", WithGroups(RgbMode, 8, 3)});
    seeds.push_back({"grey16-groups", WithGroups(GreyMode, 16, 1)});
    seeds.push_back({"cmyk8-groups", WithGroups(CmykMode, 8, 4)});

    seeds.push_back({"rgb8-adjustments", WithAdjustments(RgbMode, 8, 3, false)});
    seeds.push_back({"rgb8-adjustments-cut", WithAdjustments(RgbMode, 8, 3, true)});
    seeds.push_back({"grey16-adjustments", WithAdjustments(GreyMode, 16, 1, false)});
    seeds.push_back({"cmyk8-adjustments", WithAdjustments(CmykMode, 8, 4, false)});
    seeds.push_back({"rgb16-adjustments-cut", WithAdjustments(RgbMode, 16, 3, true)});
    seeds.push_back({"rgb32-adjustments", WithAdjustments(RgbMode, 32, 3, false)});
    seeds.push_back({"large-rgb8-adjustments", AsLarge(WithAdjustments(RgbMode, 8, 3, false, "IMB8"))});
    return seeds;
}

// A raw input: the selector byte, then the parser's bytes.
Bytes RawInput(std::uint8_t selector, const Bytes& rest) {
    Bytes input(rest.size() + 1);
    input[0] = selector;
    std::copy(rest.begin(), rest.end(), input.begin() + 1);
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "document");
    std::filesystem::create_directories(root / "raw");
    bool written = true;
    std::set<std::string> raw;  // documents of one layout share their resources and rows
    auto writeRaw = [&](const std::string& name, const Bytes& input) {
        if (raw.insert(std::string(input.begin(), input.end())).second) {
            written = docwriter::WriteFile(root / "raw" / name, input) && written;
        }
    };
    for (const Seed& seed : Documents()) {
        const docwriter::Written document = seed.doc.write();
        written = docwriter::WriteFile(root / "document" / (seed.name + ".imb"), document.bytes) && written;

        // The resource section as the walk sees it, and the first packed composite row.
        const docwriter::Layout& at = document.layout;
        if (at.layerSectionLength > at.resources) {
            const Bytes section(document.bytes.begin() + static_cast<std::ptrdiff_t>(at.resources),
                                document.bytes.begin() + static_cast<std::ptrdiff_t>(at.layerSectionLength));
            writeRaw(seed.name + ".resources", RawInput(1, section));
        }
        if (!at.compositePlanes.empty() && at.compositePlanes[0].row.size() > 1 && seed.name.ends_with("-packed")) {
            const std::size_t start = at.compositePlanes[0].row[0];
            const std::size_t end = at.compositePlanes[0].row[1];
            Bytes row = docwriter::Be16(static_cast<std::uint16_t>(kWidth));
            row.insert(row.end(), document.bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       document.bytes.begin() + static_cast<std::ptrdiff_t>(end));
            writeRaw(seed.name + ".row", RawInput(0, row));
        }
    }
    // A predicted row at each depth that has prediction, as a zip channel inflates it; at 32 bits
    // once for colours (selector bit 7) and once for amounts.
    const std::pair<std::uint8_t, std::uint16_t> predictions[] = {{0, 8}, {1, 16}, {2, 32}, {0x82, 32}};
    for (const auto& [selector, depth] : predictions) {
        Bytes row = {selector};
        const Bytes predicted = docwriter::RowsForZip(Pattern(kWidth, depth, selector), kWidth, 1, depth, true);
        row.insert(row.end(), predicted.begin(), predicted.end());
        writeRaw("predicted" + std::to_string(depth) + (selector & 0x80 ? "-colour" : "") + ".row", RawInput(3, row));
    }
    if (!written) {
        std::fprintf(stderr, "could not write every seed into %s\n", root.string().c_str());
        return 1;
    }
    return 0;
}
