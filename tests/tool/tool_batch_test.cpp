// `imbrel convert` of many documents in one call, and its compression options.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/document_writer.h"
#include "tests/tool/png_reading.h"
#include "tests/tool/sample_expectations.h"
#include "tests/tool/tool_runner.h"

namespace {

// A small RGB document whose pixels are made from the seed.
docwriter::Document Rgb(std::uint32_t width, std::uint32_t height, std::uint8_t seed) {
    docwriter::Document doc = docwriter::Rgb8(width, height);
    // The noise runs on from plane to plane instead of starting again, so the planes differ by
    // more than their offset.
    std::uint32_t noise = seed;
    for (int c = 0; c < 3; ++c) {
        docwriter::Bytes samples(std::size_t{width} * height);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            noise = noise * 1103515245u + 12345u;
            // The gradient restarts with each row, and each plane lies 60 above the one before.
            // Column 299 of the third plane with noise 5 gives 299 + 120 + 5 = 424, stored as 168.
            samples[i] = static_cast<std::uint8_t>(i % width + c * 60 + (noise >> 28));
        }
        doc.composite.planes.push_back(docwriter::Plane(samples));
    }
    return doc;
}

// A file in the folder, as the tool names it (with the system's separator).
std::string In(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

// The expected rows of an RGB PNG. The document must have at least three planes, so the grey one
// below has its bytes written out instead.
std::vector<std::uint8_t> CompositeOf(const docwriter::Document& doc) {
    const auto& planes = doc.composite.planes;
    return Interleaved({&planes[0], &planes[1], &planes[2]});
}

// The damaged document stands between two good ones, so b.png shows that the tool went on after
// the failure.
TEST(ToolBatch, EachDocumentInTurnAndAFailureDoesNotStopTheRest) {
    ScratchFolder folder;
    const docwriter::Document first = Rgb(5, 3, 1);
    const docwriter::Document second = Rgb(4, 6, 2);
    const std::string a = folder.Write("a.imb", first.bytes());
    const std::string cut = folder.Write("cut.imb", docwriter::Truncate(second.bytes(), 40));
    const std::string b = folder.Write("b.imb", second.bytes());
    // The test does not create this folder; the tool has to.
    const std::string out = folder.File("out");
    const ToolRun run = RunTool({"convert", a, cut, b, "--out-dir", out});
    EXPECT_EQ(run.status, 1);
    // Successes go to standard output in the order of the arguments and failures to the error
    // stream, and one failure is enough for status 1.
    EXPECT_EQ(run.out, "wrote " + In(out, "a.png") + " (the composite image, 5 x 3, RGB, 8 bits)\n"
                       "wrote " + In(out, "b.png") + " (the composite image, 4 x 6, RGB, 8 bits)\n");
    // Not a terminal: no progress line, only the failure.
    EXPECT_EQ(run.err, "imbrel: " + cut + ": truncated or unreadable\n");
    // A forward slash will do for opening a file on Windows too. In matters only where a path is
    // compared as text.
    EXPECT_EQ(ReadPng(out + "/a.png").rows, CompositeOf(first));
    EXPECT_EQ(ReadPng(out + "/b.png").rows, CompositeOf(second));
    // A failed document must not leave an empty or partial PNG behind.
    EXPECT_FALSE(std::filesystem::exists(out + "/cut.png"));
}

// The documents lie in different folders, so a tool that put every PNG beside the first document,
// or in the current folder, would fail here.
TEST(ToolBatch, WithoutAFolderEachPngGoesBesideItsDocument) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.File("x"));
    const std::string a = folder.Write("a.imb", Rgb(3, 3, 1).bytes());
    const std::string c = folder.Write("x/c.imb", Rgb(2, 2, 3).bytes());
    const ToolRun run = RunTool({"convert", a, c, "--layer-name", "none", "--force"});
    // Neither has a layer of that name: both fail, each on its line.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "imbrel: " + a + ": no layer is named \"none\"\nimbrel: " + c + ": no layer is named \"none\"\n");
    const ToolRun composites = RunTool({"convert", a, c});
    EXPECT_EQ(composites.status, 0) << composites.err;
    // Rgb gives the same pixels for the same arguments, so the document can be made again for the
    // comparison.
    EXPECT_EQ(ReadPng(folder.File("a.png")).rows, CompositeOf(Rgb(3, 3, 1)));
    EXPECT_EQ(ReadPng(folder.File("x/c.png")).rows, CompositeOf(Rgb(2, 2, 3)));
}

// Both documents would become a.png in the output folder. The second is refused in spite of
// --force, which therefore does not cover files written in the same call.
TEST(ToolBatch, DocumentsOfOneNameDoNotOverwriteEachOther) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.File("x"));
    std::filesystem::create_directory(folder.File("y"));
    const std::string first = folder.Write("x/a.imb", Rgb(3, 2, 1).bytes());
    const std::string second = folder.Write("y/a.imb", Rgb(3, 2, 2).bytes());
    const std::string out = folder.File("out");
    const ToolRun run = RunTool({"convert", first, second, "--out-dir", out, "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "wrote " + In(out, "a.png") + " (the composite image, 3 x 2, RGB, 8 bits)\n");
    EXPECT_EQ(run.err, "imbrel: " + In(out, "a.png") + ": written already for " + first + " in this call\n");
    // Seed 1 belongs to the first document, so these rows show that its PNG survived.
    EXPECT_EQ(ReadPng(out + "/a.png").rows, CompositeOf(Rgb(3, 2, 1)));
}

TEST(ToolBatch, AllLayersOfEveryDocumentGoIntoTheFolder) {
    ScratchFolder folder;
    docwriter::Document grey = docwriter::Grey(2, 1);
    grey.composite.planes = {docwriter::Plane({1, 2})};
    // The rectangle is top, left, bottom, right: one row of two pixels. The layer's values differ
    // from the composite's 1 and 2, so writing the composite by mistake would show.
    grey.addLayer({0, 0, 1, 2}).channel(docwriter::Transparency, {0xFF, 0xFF}).channel(0, {0x10, 0x20});
    const std::string other = folder.Write("other.imb", grey.bytes());
    const std::string layers = folder.File("layers");
    const ToolRun run = RunTool({"convert", SamplePath("sample.imb"), other, "--all-layers", layers});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The sample has six layers, numbered from 0 in the file names.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(ReadPng(layers + "/sample-layer" + std::to_string(k) + ".png").error, "") << k;
    }
    // One byte per pixel: the layer is opaque throughout, and its transparency does not appear in
    // the rows.
    EXPECT_EQ(ReadPng(layers + "/other-layer0.png").rows, (std::vector<std::uint8_t>{0x10, 0x20}));
    // The sample's layers are reported first, so the text from the last "wrote" on is the line for
    // the other document.
    EXPECT_EQ(run.out.substr(run.out.rfind("wrote")), "wrote " + In(layers, "other-layer0.png") + " (layer 0, 2 x 1, grey, 8 bits)\n");
}

// Several bands of rows, so that the worker count could matter if it did.
TEST(ToolBatch, FastAndSmallTradeSizeForTimeAndThreadsChangeNoByte) {
    ScratchFolder folder;
    // 800 rows of 900 bytes, 720,000 bytes in all before compression.
    const docwriter::Document doc = Rgb(300, 800, 7);
    const std::string input = folder.Write("photo.imb", doc.bytes());
    // Converts with the given options, checks that the pixels are unchanged and returns the file's
    // bytes for the comparisons below. It uses EXPECT because a GoogleTest ASSERT cannot stand in
    // a function that returns a value.
    const auto convert = [&](const std::string& name, std::vector<std::string> options) {
        std::vector<std::string> arguments = {"convert", input, "-o", folder.File(name)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadPng(folder.File(name)).rows, CompositeOf(doc)) << name;
        return docwriter::ReadFile(folder.File(name));
    };
    const docwriter::Bytes normal = convert("default.png", {});
    const docwriter::Bytes fast = convert("fast.png", {"--fast"});
    const docwriter::Bytes small = convert("small.png", {"--small", "--threads", "2"});
    // Fast must be strictly larger than the default, whereas small may equal it. Both depend on
    // how this image compresses, so changing its pixels may upset them.
    EXPECT_GT(fast.size(), normal.size());
    EXPECT_LE(small.size(), normal.size());
    // The default file was made without --threads, so this compares the tool's own choice of
    // workers with a single one.
    EXPECT_TRUE(convert("one-thread.png", {"--threads", "1"}) == normal);
}

}  // namespace
