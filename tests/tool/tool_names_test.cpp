// Layer names in the tool: the Unicode name shown in `info`, 8-bit names read as Windows-1252 when
// they are not UTF-8, the table kept aligned, and `convert --layer-name` by either name.
#include <gtest/gtest.h>

#include "tests/support/document_writer.h"
#include "tests/tool/tool_runner.h"

namespace {

// Layers 0 to 3: an 8-bit name in Windows-1252, one beside a Unicode name, a plain one, and one whose
// Unicode name holds wide characters.
docwriter::Document NamedLayers() {
    docwriter::Document doc = docwriter::Grey(2, 1);
    doc.composite.planes = {docwriter::Plane({1, 2})};
    doc.addLayer({0, 0, 1, 1}).name("Caf\xE9").channel(0, {5});
    doc.addLayer({0, 0, 1, 1}).name("Apfel").unicodeName(u"\u00c4pfel \U0001F34E", {0, 0}).channel(0, {6});
    doc.addLayer({0, 0, 1, 1}).name("plain").channel(0, {7});
    doc.addLayer({0, 0, 1, 1}).name("?").unicodeName(u"\u65e5\u672c").channel(0, {8});
    return doc;
}

// The rows begin with the shown name padded to the widest one (8 columns), then the bounds.
TEST(ToolNames, InfoShowsTheUnicodeNameAsUtf8InAnAlignedTable) {
    ScratchFolder folder;
    const ToolRun run = RunTool({"info", folder.Write("names.imb", NamedLayers().bytes())});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* row : {"    #  name      bounds t,l,b,r", "    0  Caf\xC3\xA9      0,0,1,1",
                            "    1  \xC3\x84pfel \xF0\x9F\x8D\x8E  0,0,1,1", "    2  plain     0,0,1,1",
                            "    3  \xE6\x97\xA5\xE6\x9C\xAC      0,0,1,1"}) {
        EXPECT_NE(run.out.find(row), std::string::npos) << row << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("Apfel"), std::string::npos) << "the 8-bit name beside a Unicode one is not shown";
}

TEST(ToolNames, LayerNameMatchesEitherName) {
    ScratchFolder folder;
    const std::string path = folder.Write("names.imb", NamedLayers().bytes());
    const struct {
        const char* name;
        int layer;
    } cases[] = {
        {"Apfel", 1},                              // the 8-bit name beside a Unicode one
        {"\xC3\x84pfel \xF0\x9F\x8D\x8E", 1},      // the Unicode name
        {"Caf\xC3\xA9", 0},                        // the 8-bit name as info shows it
        {"Caf\xE9", 0},                            // and as stored
        {"\xE6\x97\xA5\xE6\x9C\xAC", 3},
        {"plain", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder.File("layer.png");
        const ToolRun run = RunTool({"convert", path, "--layer-name", c.name, "-o", out, "--force"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "wrote " + out + " (layer " + std::to_string(c.layer) + ", 1 x 1, grey, 8 bits)\n");
    }
    const ToolRun none = RunTool({"convert", path, "--layer-name", "Caf", "-o", folder.File("none.png")});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no layer is named \"Caf\""), std::string::npos) << none.err;
}

}  // namespace
