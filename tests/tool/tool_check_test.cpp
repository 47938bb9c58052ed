// `imbrel check`: readable documents, foreign, truncated and missing files, and the exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/document_writer.h"
#include "tests/tool/tool_runner.h"

namespace {

// Runs the check command on documents that are whole, damaged in one chosen way or unsupported,
// and compares the complete line it prints. Each case in kCases pairs a function that makes the
// bytes with the expected verdict; the test writes them to a scratch folder, runs the tool and
// derives the exit status from the verdict's first word. The separate tests at the end cover what
// one made file cannot show: a folder, a file of over 2 GB and several files in one call.
struct CheckCase {
    const char* name;
    // The file to check, made in the folder; empty for a file that is not there.
    docwriter::Bytes (*bytes)();
    const char* verdict;  // what follows "PATH: "
};

docwriter::Bytes Sample() { return docwriter::ReadFile(SamplePath("sample.imb")); }
docwriter::Bytes Foreign() { return {'P', 'K', 3, 4, 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
// Shorter than CutInTheHeader, yet expected to be called foreign and not truncated: what counts is
// that it does not begin like a document.
docwriter::Bytes ShortForeign() { return {'h', 'i', '\n'}; }
docwriter::Bytes CutInTheHeader() { return docwriter::Truncate(Sample(), 20); }
docwriter::Bytes CutInTheLayers() { return docwriter::Truncate(Sample(), 3000); }
// Only the last ten bytes are missing, so the tool has to look as far as the end of the composite
// to notice.
docwriter::Bytes CutInTheComposite() { return docwriter::Truncate(Sample(), Sample().size() - 10); }
docwriter::Bytes Large() { return docwriter::ReadFile(SamplePath("panorama.imb")); }
docwriter::Bytes Version3() {
    docwriter::Bytes bytes = Sample();
    // Byte 5 is the low byte of the version number; the rest stays a valid first-version document.
    bytes[5] = 3;
    return bytes;
}
// The first version's lengths read as the large version's run far past the file.
docwriter::Bytes FirstLayoutUnderVersion2() {
    docwriter::Bytes bytes = Sample();
    bytes[5] = 2;
    return bytes;
}
// Lab documents of 8 and 16 bits are read as sRGB, with a layer of transparency and a mask.
docwriter::Bytes LabOf(std::uint16_t depth) {
    docwriter::Document doc = docwriter::Lab(4, 2, depth);
    // Eight samples for 4 x 2 pixels. The same plane serves for every channel, since the check
    // reports no pixel values.
    const docwriter::Plane plane(std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 6, 7});
    doc.composite.planes = {plane, plane, plane};
    docwriter::Layer& layer = doc.addLayer({0, 0, 2, 4});
    // The ids are spelled as std::int16_t because a braced list in a loop needs one type
    // throughout.
    for (const std::int16_t id : {docwriter::Transparency, std::int16_t{0}, std::int16_t{1}, std::int16_t{2}}) {
        layer.channel(id, plane);
    }
    // The mask covers a single pixel, hence the single sample.
    layer.userMask({0, 0, 1, 1}, docwriter::Plane(std::vector<std::uint16_t>{9}));
    return doc.bytes();
}
docwriter::Bytes Lab8() { return LabOf(8); }
docwriter::Bytes Lab16() { return LabOf(16); }
docwriter::Bytes Lab32() { return docwriter::Lab(4, 4, 32).bytes(); }
docwriter::Bytes LabOfTwoChannels() { return docwriter::Document(docwriter::LabMode, 8, 4, 4, 2).bytes(); }
// The numbers are colour mode, depth, the two sides and the channel count. Mode 7 is refused
// although 8 bits and three channels would suit RGB.
docwriter::Bytes MultichannelMode() { return docwriter::Document(7, 8, 4, 4, 3).bytes(); }
docwriter::Bytes Depth12() { return docwriter::Document(1, 12, 4, 4, 1).bytes(); }
// Mode 0 is bitmap. Grey and RGB documents may have 8 bits, so this verdict has to name the mode
// as well as the depth.
docwriter::Bytes BitmapOf8Bits() { return docwriter::Document(0, 8, 4, 4, 1).bytes(); }
docwriter::Bytes Rgb16OfTwoChannels() { return docwriter::Document(3, 16, 4, 4, 2).bytes(); }
docwriter::Bytes BadBlendSignature() {
    docwriter::Document doc = docwriter::Grey(1, 1);
    doc.composite.planes = {docwriter::Plane({7})};
    // Only the signature is wrong; the rectangle and the channel fit each other.
    doc.addLayer({0, 0, 1, 1}).blendSignature("XXXX").channel(0, {7});
    return doc.bytes();
}
// A 16-bit RGB document is deliverable; a layer of it with only two colour channels is not.
docwriter::Bytes Rgb16WithATwoChannelLayer() {
    docwriter::Document doc = docwriter::Rgb16(1, 1);
    const docwriter::Plane one(std::vector<std::uint16_t>{1});
    // The composite has all three channels, so the verdict can only be about the layer.
    doc.composite.planes = {one, one, one};
    doc.addLayer({0, 0, 1, 1}).channel(0, one).channel(1, one);
    return doc.bytes();
}

// The table holds functions, not bytes, so a document is made when its test runs and the sample
// files are not read while the program starts.
const CheckCase kCases[] = {
    {"Sample", Sample, "readable (RGB, 64 x 48, 6 layers)"},
    {"Large", Large, "readable (RGB, 32000 x 3, 2 layers)"},
    {"Foreign", Foreign, "not a version-1 or version-2 document of this kind"},
    {"ShortForeign", ShortForeign, "not a version-1 or version-2 document of this kind"},
    {"Version3", Version3, "version 3 of the format is not supported"},
    {"FirstLayoutUnderVersion2", FirstLayoutUnderVersion2, "truncated or unreadable"},
    {"CutInTheHeader", CutInTheHeader, "truncated or unreadable"},
    {"CutInTheLayers", CutInTheLayers, "truncated or unreadable"},
    {"CutInTheComposite", CutInTheComposite, "truncated or unreadable"},
    {"Lab8", Lab8, "readable (Lab, 4 x 2, 1 layer)"},
    {"Lab16", Lab16, "readable (Lab, 4 x 2, 1 layer)"},
    {"Lab32", Lab32, "a depth of 32 bits is not supported in Lab mode"},
    {"LabOfTwoChannels", LabOfTwoChannels, "Lab needs 3 colour channels, and the document has 2"},
    {"MultichannelMode", MultichannelMode, "colour mode 7 is not supported"},
    {"Depth12", Depth12, "a depth of 12 bits is not supported"},
    {"BitmapOf8Bits", BitmapOf8Bits, "a depth of 8 bits is not supported in bitmap mode"},
    {"Rgb16OfTwoChannels", Rgb16OfTwoChannels, "16-bit RGB needs 3 colour channels, and the document has 2"},
    // The plug-in reports a damaged layer record as unreadable.
    {"BadBlendSignature", BadBlendSignature, "truncated or unreadable"},
    {"Rgb16WithATwoChannelLayer", Rgb16WithATwoChannelLayer,
     "layer 0: the plug-in cannot deliver these channels in this colour mode and depth"},
    {"Missing", nullptr, "no such file"},
};

class ToolCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ToolCheck, GivesOneLineAndTheStatus) {
    ScratchFolder folder;
    const CheckCase& c = GetParam();
    // A null function stands for the missing file: the path is formed but nothing is written
    // there.
    const std::string path = c.bytes != nullptr ? folder.Write("file.imb", c.bytes()) : folder.File("missing.imb");
    const ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.out, path + ": " + c.verdict + "\n");
    // rfind with position 0 tests whether the verdict begins with "readable", so the table needs
    // no column for the status. A new verdict for a good file must begin with that word.
    EXPECT_EQ(run.status, std::string(c.verdict).rfind("readable", 0) == 0 ? 0 : 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Files, ToolCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& p) { return p.param.name; });

// The folder has a document's extension, so the name alone cannot give it away.
TEST(ToolCheckFolder, IsNotAFile) {
    ScratchFolder folder;
    const std::string path = folder.File("folder.imb");
    std::filesystem::create_directory(path);
    const ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.out, path + ": not a file\n");
    EXPECT_EQ(run.status, 1);
}

// A large document whose layers fill 2 GB: the composite after them is out of the host's reach. The
// file is made sparse, so it takes no room on the disk.
TEST(ToolCheckBeyondReach, NamesTheTwoGigabyteLimit) {
    // 2^31 is 2,147,483,648, one more than a signed 32-bit offset can hold.
    constexpr std::uint64_t kLayerBytes = std::uint64_t{1} << 31;
    docwriter::Document doc = docwriter::Rgb8(4, 4);
    doc.version(docwriter::LargeVersion);
    // Sets only the length the section announces. No layer data is made, so the bytes written
    // below stay few.
    doc.layerSection.length = kLayerBytes;
    ScratchFolder folder;
    const std::string path = folder.Write("huge.imb", doc.bytes());
    // Lengthens the file with zeros until it is longer than the announced section. Without this
    // the length would run past the end of the file, which is a case of truncation and not of
    // reach.
    std::filesystem::resize_file(path, kLayerBytes + 100);
    const ToolRun run = RunTool({"check", path});
    EXPECT_EQ(run.out, path + ": its data lies beyond 2 GB, where the host's byte stream cannot reach\n");
    EXPECT_EQ(run.status, 1);
}

// The unreadable file stands in the middle, so the line for the last one shows that checking goes
// on, and the good result after it must not reset the status.
TEST(ToolCheckSeveral, FailsWhenAnyFileIsUnreadable) {
    ScratchFolder folder;
    const std::string good = SamplePath("grey.imb");
    const std::string bad = folder.Write("bad.imb", ShortForeign());
    const ToolRun mixed = RunTool({"check", good, bad, SamplePath("cmyk.imb")});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out, good + ": readable (greyscale, 12 x 8, 1 layer)\n" + bad +
                             ": not a version-1 or version-2 document of this kind\n" + SamplePath("cmyk.imb") +
                             ": readable (CMYK, 12 x 8, 0 layers)\n");
    // Readable files alone give 0, so the 1 above comes from the bad file and not from passing
    // several.
    EXPECT_EQ(RunTool({"check", good, SamplePath("sample.imb")}).status, 0);
}

}  // namespace
