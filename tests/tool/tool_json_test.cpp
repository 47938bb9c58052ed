// `imbrel info --json`, parsed back: every field of the sample, adjustment layers, and names that need escaping.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/document_writer.h"
#include "tests/tool/tool_runner.h"

namespace {

using nlohmann::json;

// Runs the tool's info command with --json on bundled samples and on documents built in the test,
// then compares the parsed members with expected values. InfoJson is the shared path from a
// document's path to its parsed output; the last test also calls RunTool directly, to stop on a
// bad status before it parses. In InfoJson a bad status is only recorded, so parsing still goes on
// and throws if the output is not JSON. Built documents lie in a ScratchFolder that must live
// until the tool has read them. Names are compared as UTF-8 bytes written as hex escapes.
json InfoJson(const std::string& path) {
    const ToolRun run = RunTool({"info", path, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return json::parse(run.out);
}

// The order is top, left, bottom, right, so Bounds(0, 0, 48, 64) is 48 rows by 64 columns. A list
// made only of pairs that begin with a string becomes a JSON object, not an array.
json Bounds(int top, int left, int bottom, int right) {
    return {{"top", top}, {"left", left}, {"bottom", bottom}, {"right", right}};
}

TEST(ToolJson, HoldsTheSampleDocument) {
    const json info = InfoJson(SamplePath("sample.imb"));
    EXPECT_EQ(info["file"], SamplePath("sample.imb"));
    EXPECT_EQ(info["version"], 1);
    EXPECT_EQ(info["colourMode"], "RGB");
    EXPECT_EQ(info["width"], 64);
    EXPECT_EQ(info["height"], 48);
    EXPECT_EQ(info["depth"], 8);
    EXPECT_EQ(info["channels"], 3);
    EXPECT_EQ(info["resolution"], 72);
    // Array elements must match in order, while the order of members within an object does not
    // matter.
    EXPECT_EQ(info["guides"], json::parse(R"([{"position": 32, "direction": "vertical"},
                                              {"position": 24, "direction": "horizontal"},
                                              {"position": 10.5, "direction": "vertical"}])"));
    // Stops the test on a wrong count, because the fixed indices up to 5 below must exist.
    ASSERT_EQ(info["layers"].size(), 6u);
    const json& layers = info["layers"];
    for (std::size_t k = 0; k < layers.size(); ++k) EXPECT_EQ(layers[k]["index"], k);
    EXPECT_EQ(layers[0]["name"], "Background");
    EXPECT_EQ(layers[0]["bounds"], Bounds(0, 0, 48, 64));
    EXPECT_EQ(layers[0]["blendRanges"], 4);
    EXPECT_EQ(layers[0]["mask"], nullptr);
    EXPECT_EQ(layers[1]["channels"], 4);
    // The outer parentheses keep the commas within the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(layers[2]["mask"], (json{{"bounds", Bounds(12, 30, 36, 54)},
                                       {"defaultColour", 64},
                                       {"relative", false},
                                       {"enabled", true},
                                       {"inverted", false}}));
    EXPECT_EQ(layers[3]["mask"]["inverted"], true);
    EXPECT_EQ(layers[4]["visible"], false);
    EXPECT_EQ(layers[5]["clipping"], true);
    EXPECT_EQ(layers[5]["opacity"], 128);
    for (const json& layer : layers) {
        EXPECT_EQ(layer["blendMode"], "norm");
        EXPECT_EQ(layer["transparencyProtected"], false);
        // at() throws when the member is missing, so this tells a null adjustment from one that
        // was left out.
        EXPECT_EQ(layer.at("adjustment"), nullptr);
    }
}

TEST(ToolJson, SaysWhatTheCompositeMakesOfEachAdjustmentLayer) {
    const json info = InfoJson(SamplePath("adjusted.imb"));
    ASSERT_EQ(info["layers"].size(), 4u);
    // Entry k belongs to layer k. Layer 0 has no adjustment and gives null; an applied adjustment
    // has a null case, while the approximate and the passed over one each name theirs.
    const json expected[] = {
        nullptr,
        {{"kind", "curves"}, {"status", "applied"}, {"case", nullptr}},
        {{"kind", "levels"}, {"status", "approximate"}, {"case", "adjustment-levels-gamma-toe"}},
        {{"kind", "colour balance"}, {"status", "passed over"}, {"case", "adjustment-balance"}},
    };
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(info["layers"][k].at("adjustment"), expected[k]) << k;
}

TEST(ToolJson, NamesTheLargeVersion) {
    const json info = InfoJson(SamplePath("panorama.imb"));
    EXPECT_EQ(info["version"], 2);
    EXPECT_EQ(info["width"], 32000);
    ASSERT_EQ(info["layers"].size(), 2u);
    EXPECT_EQ(info["layers"][1]["name"], "Masked strip");
    // The strip is 3 rows high and 6000 columns wide, and its right edge is the document's width
    // of 32000.
    EXPECT_EQ(info["layers"][1]["bounds"], Bounds(0, 26000, 3, 32000));
}

// A name that is UTF-8 goes in as it is, escapes aside; any other is read as Windows-1252 as a
// whole, which also gives its bytes that only look like UTF-8 characters of their own.
TEST(ToolJson, EscapesNamesAndKeepsOddBlendKeys) {
    ScratchFolder folder;
    docwriter::Document doc = docwriter::Grey(2, 1);
    doc.composite.planes = {docwriter::Plane({1, 2})};
    doc.addLayer({0, 0, 1, 2})
        .name("a\"b\\c\td\x01 \xC3\xA9 \xF0\x9F\x98\x80")
        .blendMode("mul ")
        .transparencyProtected()
        .channel(0, {5, 6});
    // A lone Latin-1 byte, bytes shaped like UTF-8 that are not (a surrogate, an overlong form, a
    // code point past U+10FFFF), and the bytes where Windows-1252 differs from Latin-1.
    doc.addLayer({0, 0, 1, 2}).name("\xC3\xA9 \xE9 \xED\xA0\x80 \xE0\x80\xAF \xF4\x90\x80\x80 \x81\x8D\x8F\x90\x9D\x9F\x01");
    const json info = InfoJson(folder.Write("names.imb", doc.bytes()));
    ASSERT_EQ(info["layers"].size(), 2u);
    // Parsing undoes the JSON escapes, so the quote, backslash, tab and control byte come back as
    // they were put in.
    EXPECT_EQ(info["layers"][0]["name"], "a\"b\\c\td\x01 \xC3\xA9 \xF0\x9F\x98\x80");
    // The lone E9 makes the whole name Windows-1252, so the leading C3 A9 turns into two
    // characters, C3 83 and C2 A9. Byte 80 becomes the euro sign (E2 82 AC) and 9F becomes C5 B8,
    // while 81, 8D, 8F, 90 and 9D keep their value as code points, 81 giving C2 81.
    EXPECT_EQ(info["layers"][1]["name"],
              "\xC3\x83\xC2\xA9 \xC3\xA9 \xC3\xAD\xC2\xA0\xE2\x82\xAC \xC3\xA0\xE2\x82\xAC\xC2\xAF "
              "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC \xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC5\xB8\x01");
    EXPECT_EQ(info["layers"][0]["unicodeName"], nullptr);
    EXPECT_EQ(info["layers"][0]["blendMode"], "mul ");
    EXPECT_EQ(info["layers"][0]["transparencyProtected"], true);
    EXPECT_EQ(info["guides"], json::array());
}

// The Unicode name is a member of its own; the output stays UTF-8 whatever the names hold.
TEST(ToolJson, HoldsTheUnicodeNameAndWhetherTheCompositeIsStored) {
    ScratchFolder folder;
    docwriter::Document doc = docwriter::Grey(2, 1);
    doc.versionInfo(false);
    doc.addLayer({0, 0, 1, 2}).name("Caf\xE9 \x93quoted\x94").channel(0, {5, 6});
    doc.addLayer({0, 0, 1, 2}).name("?pfel").unicodeName(u"\u00c4pfel \U0001F34E \xD800!", {0, 0}).channel(0, {5, 6});
    const ToolRun run = RunTool({"info", folder.Write("unicode.imb", doc.bytes()), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json info = json::parse(run.out);  // refuses output that is not UTF-8
    EXPECT_EQ(info["storesComposite"], false);
    const json& layers = info["layers"];
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]["name"], "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D");
    EXPECT_EQ(layers[0]["unicodeName"], nullptr);
    EXPECT_EQ(layers[1]["name"], "?pfel");
    EXPECT_EQ(layers[1]["unicodeName"], "\xC3\x84pfel \xF0\x9F\x8D\x8E \xEF\xBF\xBD!");
    EXPECT_EQ(InfoJson(SamplePath("sample.imb"))["storesComposite"], true);
}

}  // namespace
