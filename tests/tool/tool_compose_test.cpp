// `imbrel convert` of the composite made from the layers: by itself where a document stores none, on
// request, and with layers shown or hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/document_writer.h"
#include "tests/tool/png_reading.h"
#include "tests/tool/sample_expectations.h"
#include "tests/tool/tool_runner.h"

namespace {

// The sample with layer `layer`'s visibility flag as given.
docwriter::Bytes ComposedWith(std::size_t layer, bool visible) {
    docwriter::Document doc = SampleDocument("composed.imb");
    // The document stores the flag as hidden, so visible is negated: ComposedWith(5, true) writes
    // hidden(false) for layer 5.
    doc.layerAt(layer).hidden(!visible);
    return doc.bytes();
}

// Gives back the pixel bytes of one conversion. It writes out.png in the folder, so a second call
// in the same test needs --force among its arguments. A read error is reported without stopping,
// and the caller still gets rows to compare.
std::vector<std::uint8_t> Rows(const std::vector<std::string>& arguments, const ScratchFolder& folder) {
    const ReadPngImage png = ConvertAndRead(arguments, folder.File("out.png"));
    EXPECT_EQ(png.error, "");
    return png.rows;
}

TEST(ToolCompose, ADocumentWithoutItsOwnCompositeConvertsToWhatItsLayersMake) {
    ScratchFolder folder;
    const std::string sample = SamplePath("composed.imb");
    const ToolRun run = RunTool({"convert", sample, "-o", folder.File("out.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("(the composite made from the layers, 12 x 8, RGB, 8 bits)"), std::string::npos) << run.out;
    // Held in memory because the conversions below overwrite out.png.
    const std::vector<std::uint8_t> made = ReadPng(folder.File("out.png")).rows;
    // For 12 x 8 pixels of 8-bit RGB this is 288 bytes of 255. If the tool had read the stored
    // white planes, the next comparison could still pass, white against white.
    EXPECT_NE(made, std::vector<std::uint8_t>(made.size(), 255)) << "the stored composite is white";
    EXPECT_EQ(Rows({sample, "--from-layers", "--force"}, folder), made);
    // The same layers in a document that stores its white composite: made from the layers on request.
    docwriter::Document stored = SampleDocument("composed.imb");
    // The layers stay as they were, so a difference between the two conversions below comes from
    // the choice of source alone.
    stored.versionInfo(true);
    const std::string storing = folder.Write("stored.imb", stored.bytes());
    EXPECT_EQ(Rows({storing, "--force"}, folder), std::vector<std::uint8_t>(made.size(), 255));
    EXPECT_EQ(Rows({storing, "--from-layers", "--force"}, folder), made);
}

TEST(ToolCompose, ShowAndHideActAsTheLayersFlagsWould) {
    ScratchFolder folder;
    const std::string sample = SamplePath("composed.imb");
    // Pairs options with the one flag change in the document that must give the same picture.
    const struct {
        std::vector<std::string> options;
        std::size_t layer;
        bool visible;
    } cases[] = {
        {{"--show", "5"}, 5, true},
        {{"--hide", "2"}, 2, false},
        {{"--hide", "6,5"}, 6, false},  // 5 is hidden already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.front() + " " + c.options[1]);
        std::vector<std::string> arguments{sample, "--force"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const std::string flagged = folder.Write("flagged.imb", ComposedWith(c.layer, c.visible));
        // C++ does not fix which Rows call runs first. Either order works, since both overwrite
        // out.png and return their own bytes.
        EXPECT_EQ(Rows(arguments, folder), Rows({flagged, "--force"}, folder));
    }
}

TEST(ToolCompose, RefusesLayersItDoesNotHaveAndALayerWithTheComposite) {
    ScratchFolder folder;
    const std::string sample = SamplePath("composed.imb");
    // Layers count from 0, so 7 is the first index past the end of 7 layers. That depends on the
    // document, hence status 1.
    const ToolRun missing = RunTool({"convert", sample, "--hide", "7", "-o", folder.File("out.png")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("layer 7 does not exist: the document has 7 layers"), std::string::npos) << missing.err;
    // Wrong whatever the document holds, hence status 2: one layer chosen together with --show, a
    // list entry that is no number, and layer 3 both shown and hidden.
    for (const std::vector<std::string>& usage :
         {std::vector<std::string>{"convert", sample, "--layer", "0", "--show", "1"},
          std::vector<std::string>{"convert", sample, "--hide", "1,x"},
          std::vector<std::string>{"convert", sample, "--hide", "2,3", "--show", "3"}}) {
        EXPECT_EQ(RunTool(usage).status, 2);
    }
}

}  // namespace
