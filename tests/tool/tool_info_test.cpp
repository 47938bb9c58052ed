// `imbrel info` in text: the sample's summary, whether it stores its composite, guides, layer
// table and adjustment layers; failures name the file.
#include <gtest/gtest.h>

#include "tests/support/document_writer.h"
#include "tests/tool/tool_runner.h"

namespace {

TEST(ToolInfo, DescribesTheSampleInText) {
    const ToolRun run = RunTool({"info", SamplePath("sample.imb")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Each text is looked for on its own, so their order in the output is not checked here.
    for (const char* expected : {"RGB, 8 bits, 3 channels, 64 x 48 pixels, 72 ppi, format version 1", "guides: 3",
                                 "vertical at 32 px",
                                 "horizontal at 24 px", "vertical at 10.5 px", "layers: 6"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }
    // One table row per layer, with its bounds, blend key, opacity and flags in order.
    for (const char* row : {"0  Background       0,0,48,64       3         norm   255      yes      no        no",
                            "2  Offset mask      4,24,44,60      5         norm   255      yes      no        no         12,30,36,54 default 64",
                            "3  Inverted mask    26,2,46,22      5         norm   255      yes      no        no         26,2,46,22 default 0 inverted",
                            "4  Hidden           2,44,14,62      3         norm   255      no",
                            "5  Clipped stripes  0,0,48,64       4         norm   128      yes      yes"}) {
        EXPECT_NE(run.out.find(row), std::string::npos) << row << "\n" << run.out;
    }
}

TEST(ToolInfo, SaysWhetherTheDocumentStoresItsComposite) {
    ScratchFolder folder;
    const struct {
        bool stored;
        // The newlines at both ends make this match a whole line with its indent.
        const char* line;
    } cases[] = {{true, "\n  composite: stored\n"}, {false, "\n  composite: not stored\n"}};
    for (const auto& c : cases) {
        // Both rounds write the same doc.imb, so the document differs in nothing but the flag.
        const std::string path = folder.Write("doc.imb", docwriter::Grey(2, 1).versionInfo(c.stored).bytes());
        const ToolRun run = RunTool({"info", path});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    }
    // One text across three lines also fixes their order: summary, composite, guides.
    EXPECT_NE(RunTool({"info", SamplePath("sample.imb")}).out.find("format version 1\n  composite: stored\n  guides: 3"), std::string::npos)
        << "a document without the resource stores its own, said after the summary line";
}

// Under the layer table, each adjustment layer and what the composite makes of it; documents
// without one say nothing of them.
TEST(ToolInfo, ListsTheAdjustmentLayersUnderTheTable) {
    const ToolRun run = RunTool({"info", SamplePath("adjusted.imb")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string table = "  adjustment layers: 3\n"
                              "    #  name           adjustment      in the composite\n"
                              "    1  Brighter       curves          applied\n"
                              "    2  Bluer shadows  levels          approximate (adjustment-levels-gamma-toe)\n"
                              "    3  Warmer         colour balance  passed over (adjustment-balance)\n";
    // With less output than the table, the subtraction below would wrap to a huge position and
    // substr would throw.
    ASSERT_GE(run.out.size(), table.size());
    // Comparing the end of the output means that nothing may follow the table.
    EXPECT_EQ(run.out.substr(run.out.size() - table.size()), table) << run.out;
    // An adjustment layer keeps its row in the ordinary layer table as well, here with empty
    // bounds.
    EXPECT_NE(run.out.find("    3  Warmer         0,0,0,0         4         norm   255      yes"), std::string::npos)
        << run.out;
    EXPECT_EQ(RunTool({"info", SamplePath("sample.imb")}).out.find("adjustment"), std::string::npos);
}

TEST(ToolInfo, NamesEachColourModeOfTheSamples) {
    // Some summaries stop before the size and check only mode, depth and channel count. The
    // singular forms are part of the match: 1 bit and 1 channel, but 8 bits and 3 channels.
    const struct {
        const char* file;
        const char* summary;
    } cases[] = {
        {"bitmap.imb", "bitmap, 1 bit, 1 channel, 12 x 8 pixels"},
        {"grey.imb", "greyscale, 8 bits, 1 channel, 12 x 8 pixels"},
        {"grey16.imb", "greyscale, 16 bits, 1 channel"},
        {"indexed.imb", "indexed, 8 bits, 1 channel"},
        {"rgb16.imb", "RGB, 16 bits, 3 channels"},
        {"cmyk.imb", "CMYK, 8 bits, 4 channels"},
        {"duotone.imb", "duotone, 8 bits, 1 channel"},
        {"panorama.imb", "RGB, 16 bits, 3 channels, 32000 x 3 pixels, 72 ppi, format version 2"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool({"info", SamplePath(c.file)});
        // A failure here does not end the test, so the remaining samples are still tried.
        EXPECT_EQ(run.status, 0) << c.file << ": " << run.err;
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << c.file << "\n" << run.out;
    }
}

}  // namespace
