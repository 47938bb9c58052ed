// `imbrel check`: readable documents, foreign, truncated and missing files, and the exit status.
#include <gtest/gtest.h>

#include "tests/support/document_writer.h"
#include "tests/tool/tool_runner.h"

namespace {

struct CheckCase {
    const char* name;
    // The file to check, made in the folder; empty for a file that is not there.
    docwriter::Bytes (*bytes)();
    const char* verdict;  // what follows "PATH: "
};

docwriter::Bytes Sample() { return ReadBytes(SamplePath("sample.imb")); }
docwriter::Bytes Foreign() { return {'P', 'K', 3, 4, 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
docwriter::Bytes ShortForeign() { return {'h', 'i', '\n'}; }
docwriter::Bytes CutInTheHeader() { return docwriter::Truncate(Sample(), 20); }
docwriter::Bytes CutInTheLayers() { return docwriter::Truncate(Sample(), 3000); }
docwriter::Bytes CutInTheComposite() { return docwriter::Truncate(Sample(), Sample().size() - 10); }
docwriter::Bytes Version2() {
    docwriter::Bytes bytes = Sample();
    bytes[5] = 2;
    return bytes;
}
docwriter::Bytes LabMode() {
    return docwriter::Document(9, 8, 4, 4, 3).bytes();
}

const CheckCase kCases[] = {
    {"Sample", Sample, "readable (RGB, 64 x 48, 6 layers)"},
    {"Foreign", Foreign, "not a version-1 document of this kind"},
    {"ShortForeign", ShortForeign, "not a version-1 document of this kind"},
    {"Version2", Version2, "not a version-1 document of this kind"},
    {"CutInTheHeader", CutInTheHeader, "truncated or unreadable"},
    {"CutInTheLayers", CutInTheLayers, "truncated or unreadable"},
    {"CutInTheComposite", CutInTheComposite, "truncated or unreadable"},
    {"LabMode", LabMode, "colour mode 9 is not supported"},
    {"Missing", nullptr, "no such file"},
};

class ToolCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ToolCheck, GivesOneLineAndTheStatus) {
    ScratchFolder folder;
    const CheckCase& c = GetParam();
    const std::string path = c.bytes != nullptr ? folder.Write("file.imb", c.bytes()) : folder.File("missing.imb");
    const ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.out, path + ": " + c.verdict + "\n");
    EXPECT_EQ(run.status, std::string(c.verdict).rfind("readable", 0) == 0 ? 0 : 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Files, ToolCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& p) { return p.param.name; });

TEST(ToolCheckSeveral, FailsWhenAnyFileIsUnreadable) {
    ScratchFolder folder;
    const std::string good = SamplePath("grey.imb");
    const std::string bad = folder.Write("bad.imb", ShortForeign());
    const ToolRun mixed = RunTool({"check", good, bad, SamplePath("cmyk.imb")});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out, good + ": readable (greyscale, 12 x 8, 1 layer)\n" + bad +
                             ": not a version-1 document of this kind\n" + SamplePath("cmyk.imb") +
                             ": readable (CMYK, 12 x 8, 0 layers)\n");
    EXPECT_EQ(RunTool({"check", good, SamplePath("sample.imb")}).status, 0);
}

}  // namespace
