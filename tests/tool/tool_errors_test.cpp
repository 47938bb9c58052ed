// Usage errors, --help, refusals and files that exist: one line, the right status, nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/document_writer.h"
#include "tests/tool/tool_runner.h"

namespace {

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;  // the first line on the error output
};

// The test creates none of the files named here, so these messages have to come from the arguments
// alone, before a document is opened.
const UsageCase kUsageCases[] = {
    {"UnknownCommand", {"frobnicate"}, "imbrel: unknown command \"frobnicate\""},
    {"UnknownOption", {"info", "--colour"}, "imbrel info: unknown option --colour"},
    {"NoFile", {"convert"}, "imbrel convert: a FILE is needed"},
    {"TwoFiles", {"info", "a.imb", "b.imb"}, "imbrel info: unexpected operand \"b.imb\""},
    {"MissingValue", {"convert", "a.imb", "--layer"}, "imbrel convert: --layer needs a value"},
    {"BadIndex", {"convert", "a.imb", "--layer", "two"}, "imbrel convert: --layer needs a number of 0 or more, not \"two\""},
    {"BadKind", {"convert", "a.imb", "--as", "cmyk"}, "imbrel convert: --as takes native, rgb, rgba or indexed, not \"cmyk\""},
    {"TwoSelections", {"convert", "a.imb", "--layer", "1", "--all-layers", "out"},
     "imbrel convert: give only one of --layer, --layer-name and --all-layers"},
    {"OptionTwice", {"convert", "a.imb", "--as", "rgb", "--as", "rgba"}, "imbrel convert: --as given twice"},
    {"OperandToRegister", {"register", "x"}, "imbrel register: unexpected operand \"x\""},
    {"OneOutputForManyFiles", {"convert", "a.imb", "b.imb", "-o", "x.png"},
     "imbrel convert: -o names one file; give --out-dir DIR to convert many documents"},
    {"OutputAndFolder", {"convert", "a.imb", "-o", "x.png", "--out-dir", "d"}, "imbrel convert: give only one of -o and --out-dir"},
    {"AllLayersAndFolder", {"convert", "a.imb", "--all-layers", "l", "--out-dir", "d"},
     "imbrel convert: --all-layers DIR names the folder already; give only one of --all-layers and --out-dir"},
    {"FastAndSmall", {"convert", "a.imb", "--fast", "--small"}, "imbrel convert: give only one of --fast and --small"},
    {"NoThreads", {"convert", "a.imb", "--threads", "0"}, "imbrel convert: --threads needs a number of 1 or more, not \"0\""},
};

class ToolUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ToolUsage, PrintsTheMessageAndTheUsage) {
    const ToolRun run = RunTool(GetParam().arguments);
    // Status 2 is for a command line that makes no sense; 1 is for a sensible one that fails on
    // its files.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Compares the first line without its newline. If there is no newline, find gives npos and the
    // whole text is compared. The usage may follow on later lines.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), GetParam().message) << run.err;
    EXPECT_NE(run.err.find("usage: imbrel"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Lines, ToolUsage, ::testing::ValuesIn(kUsageCases),
                         [](const ::testing::TestParamInfo<UsageCase>& p) { return p.param.name; });

TEST(ToolHelp, EveryCommandHasHelp) {
    for (const char* command : {"info", "check", "convert", "sheet", "register", "demo"}) {
        const ToolRun run = RunTool({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        // Searching backwards from position 0 can match only at the very start, so the help has to
        // begin with its usage line.
        EXPECT_EQ(run.out.rfind(std::string("usage: imbrel ") + command, 0), 0u) << run.out;
    }
    const ToolRun overview = RunTool({"--help"});
    EXPECT_EQ(overview.status, 0);
    for (const char* command : {"info", "check", "convert", "sheet", "register", "demo"}) {
        // The spaces around the name match an entry in the list of commands, not the same letters
        // inside a longer word.
        EXPECT_NE(overview.out.find(std::string("  ") + command + " "), std::string::npos) << overview.out;
    }
}

// The other capital words, CUT, CUTPIXELS, MULTICHANNEL, CMYK and MISSING, are replaced by paths
// in the same way. The test puts the path in front of the reason.
struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;  // FILE stands for the document, OUT for a file in the folder
    const char* reason;                   // after "imbrel: FILE: "
};

const FailureCase kFailureCases[] = {
    {"LayerOutOfRange", {"convert", "FILE", "--layer", "7", "-o", "OUT"}, "layer 7 does not exist: the document has 2 layers"},
    {"NoSuchLayerName", {"convert", "FILE", "--layer-name", "Nobody", "-o", "OUT"}, "no layer is named \"Nobody\""},
    {"InfoOnTruncated", {"info", "CUT"}, "truncated or unreadable"},
    {"ConvertTruncatedPixels", {"convert", "CUTPIXELS", "-o", "OUT"}, "truncated or unreadable"},
    {"UnsupportedMode", {"convert", "MULTICHANNEL", "-o", "OUT"}, "colour mode 7 is not supported"},
    {"CmykAsIndexed", {"convert", "CMYK", "--as", "indexed", "-o", "OUT"},
     "the composite image: the pixels are CMYK, which PNG cannot hold: ask for --as rgb or --as rgba"},
    {"Missing", {"info", "MISSING"}, "no such file"},
};

class ToolFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ToolFailure, NamesTheFileAndWritesNothing) {
    ScratchFolder folder;
    docwriter::Document twoLayers = docwriter::Rgb8(4, 2);
    // The sample counts have to fit the bounds: 2 x 2 gives 4 for each layer channel, and the 4 x
    // 2 composite needs 8 in each plane.
    twoLayers.addLayer({0, 0, 2, 2}).channel(0, {1, 2, 3, 4}).channel(1, {1, 2, 3, 4}).channel(2, {1, 2, 3, 4});
    twoLayers.addLayer({0, 0, 2, 2}).name("Second").channel(0, {1, 2, 3, 4}).channel(1, {1, 2, 3, 4}).channel(2, {1, 2, 3, 4});
    twoLayers.composite.planes = {docwriter::Plane(docwriter::Bytes(8, 9)), docwriter::Plane(docwriter::Bytes(8, 9)),
                                  docwriter::Plane(docwriter::Bytes(8, 9))};
    const docwriter::Bytes whole = twoLayers.bytes();
    // Maps the words in the table to paths. CUT keeps the first 40 bytes and CUTPIXELS lacks just
    // the last 4, so one document ends early and the other at its very end, and both must give the
    // same reason. MISSING is a path that is never written.
    const std::map<std::string, std::string> files = {
        {"FILE", folder.Write("two.imb", whole)},
        {"CUT", folder.Write("cut.imb", docwriter::Truncate(whole, 40))},
        {"CUTPIXELS", folder.Write("cutpixels.imb", docwriter::Truncate(whole, whole.size() - 4))},
        {"MULTICHANNEL", folder.Write("multichannel.imb", docwriter::Document(7, 8, 2, 2, 3).bytes())},
        {"CMYK", SamplePath("cmyk.imb")},
        {"MISSING", folder.File("missing.imb")},
    };
    std::vector<std::string> arguments;
    std::string named;
    for (const std::string& argument : GetParam().arguments) {
        // OUT is handled apart so that named keeps the document's path. Each case names one
        // document; with two, the message would be expected to name the last.
        if (argument == "OUT") {
            arguments.push_back(folder.File("out.png"));
        } else if (files.count(argument) != 0) {
            named = files.at(argument);
            arguments.push_back(named);
        } else {
            arguments.push_back(argument);
        }
    }
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 1);
    // The whole error output is compared, so a second line or an added usage text fails.
    EXPECT_EQ(run.err, "imbrel: " + named + ": " + GetParam().reason + "\n");
    // Matters most for CUTPIXELS, where the data runs out only near the end: a PNG begun by then
    // must not be left behind.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.png")));
}

INSTANTIATE_TEST_SUITE_P(Files, ToolFailure, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

TEST(ToolOutput, AnExistingFileIsKeptUnlessForced) {
    ScratchFolder folder;
    // Four bytes that are no PNG, so both keeping and replacing them can be seen.
    const std::string out = folder.Write("out.png", {'k', 'e', 'e', 'p'});
    const ToolRun refused = RunTool({"convert", SamplePath("grey.imb"), "-o", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "imbrel: " + out + ": exists already (give --force to overwrite it)\n");
    EXPECT_EQ(docwriter::ReadFile(out), (docwriter::Bytes{'k', 'e', 'e', 'p'}));

    const ToolRun forced = RunTool({"convert", SamplePath("grey.imb"), "-o", out, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.out, "wrote " + out + " (the composite image, 12 x 8, grey, 8 bits)\n");
    const docwriter::Bytes written = docwriter::ReadFile(out);
    // The next check takes an iterator 8 bytes in, which a shorter file does not have.
    ASSERT_GE(written.size(), 8u);
    // The eight bytes that start every PNG file, which shows that the old content was replaced and
    // not added to.
    EXPECT_EQ(docwriter::Bytes(written.begin(), written.begin() + 8),
              (docwriter::Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
}

TEST(ToolOutput, TheDefaultNameFollowsTheInput) {
    ScratchFolder folder;
    // The default output goes beside the input, so the sample is copied into the scratch folder
    // and the PNGs land there.
    const std::string input = folder.Write("picture.imb", docwriter::ReadFile(SamplePath("sample.imb")));
    EXPECT_EQ(RunTool({"convert", input}).status, 0);
    EXPECT_EQ(RunTool({"convert", input, "--layer", "2"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder.File("picture.png")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("picture-layer2.png")));
    // A name whose only dot starts it has no extension to replace, with a folder before it or not.
    const std::string hidden = folder.Write(".imb", docwriter::ReadFile(SamplePath("grey.imb")));
    EXPECT_EQ(RunTool({"convert", hidden, "--all-layers", folder.File("layers")}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder.File("layers/.imb-layer0.png")));
}

TEST(ToolOutput, AllLayersWriteNothingWhenOneFileExists) {
    ScratchFolder folder;
    const std::string out = folder.File("layers");
    std::filesystem::create_directory(out);
    // Layer 3 has others before it, so a tool that checked each file just before writing it would
    // already have left layers 0 to 2.
    const std::string existing = (std::filesystem::path(out) / "sample-layer3.png").string();
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before the tool runs.
    std::ofstream(existing) << "keep";
    const ToolRun refused = RunTool({"convert", SamplePath("sample.imb"), "--all-layers", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "imbrel: " + existing + ": exists already (give --force to overwrite it)\n");
    EXPECT_EQ(refused.out, "");
    // Layer 0 comes before the file in the way, so its absence shows that the outputs are checked
    // before the first is written.
    EXPECT_FALSE(std::filesystem::exists(out + "/sample-layer0.png"));

    const ToolRun forced = RunTool({"convert", SamplePath("sample.imb"), "--all-layers", out, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(docwriter::ReadFile(existing), (docwriter::Bytes{'k', 'e', 'e', 'p'}));
}

TEST(ToolOutput, TheDocumentIsNeverItsOwnOutput) {
    ScratchFolder folder;
    // A document whose name ends in .png would be its own default output.
    const std::string input = folder.Write("odd.png", docwriter::ReadFile(SamplePath("grey.imb")));
    // With --force an existing file is no reason to refuse, so the refusal has to come from input
    // and output being the same file.
    const ToolRun run = RunTool({"convert", input, "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "imbrel: " + input + ": is the document itself; name another output with -o\n");
    // The input must still hold the bytes it was copied from.
    EXPECT_EQ(docwriter::ReadFile(input), docwriter::ReadFile(SamplePath("grey.imb")));
}

}  // namespace
