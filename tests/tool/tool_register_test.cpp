// `imbrel register` and `imbrel demo`: the first end-to-end uses of the plug-in on a fresh machine.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tool/tool_runner.h"

namespace {

// Runs the register and demo commands and checks what they print. The register text is compared
// whole, so a changed value, order, space or line end fails the test. For demo the first line must
// match, and the layer count may stand anywhere after it.
TEST(ToolRegister, PrintsBothEntriesWithTheirValues) {
    const ToolRun run = RunTool({"register"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "CIB30Agent {538393C0-A509-11CF-A05C-000502D0A999}, IZelAgent {0FA45856-33C1-11CF-B96E-080007160DC3}\n"
              "  Name = \"Imbrel\"\n"
              "  Format = \"kZelCfFormat_IB30\"\n"
              "  FileCreator = \"IMBR\"\n"
              "  FileTypes = \"IMBD\"\n"
              "  MacScrapTypes = \"IMBD\"\n"
              "  FileExts = \"*.imb\"\n"
              "CIB30Agent {538393C0-A509-11CF-A05C-000502D0A999}, IZelReader {573C95EA-8C6B-11CF-8B95-080007160DC3}\n"
              "  UnderstoodReceptors = {BCC00E6A-B303-11CF-9432-080007160DC3} (IZelPixelSink, 16 bytes)\n");
}

TEST(ToolDemo, ConvertsTheSampleAndDescribesIt) {
    ScratchFolder folder;
    const std::string out = folder.File("demo.png");
    const ToolRun run = RunTool({"demo", "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with that line.
    EXPECT_EQ(run.out.rfind("wrote " + out + " (the composite image, 64 x 48, RGB, 8 bits)\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("layers: 6"), std::string::npos);
    // Checked while the folder still exists, since its destructor removes the PNG.
    EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
