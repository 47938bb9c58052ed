// `imbrel demo` (and `imbrel` alone): the bundled sample converted, and its info.
#include <filesystem>

#include "hostapp/plugin_module.h"
#include "hostapp/tool/commands.h"
#include "hostapp/tool/conversion.h"
#include "hostapp/tool/document_info.h"

namespace imbrel_tool {

namespace {

int RunDemo(const CommandLine& line, std::ostream& out) {
    ExpectOperands(line, 0, 0);
    // The build puts the samples beside the tool; the path is shown from here when it lies below.
    std::string sample =
        (std::filesystem::path(hostapp::PluginModule::ExecutableFolder()) / "samples" / "sample.imb").string();
    std::error_code error;
    if (const std::filesystem::path below = std::filesystem::proximate(sample, error);
        !error && !below.empty() && *below.begin() != "..") {
        sample = below.string();
    }
    const std::string target = line.Value("-o").value_or("imbrel-demo.png");
    ToolHost host;
    OpenedDocument document(host, sample);
    ConvertToFile(document, std::nullopt, TargetChoice::Native, target, true, {}, out);
    out << '\n';
    PrintInfoText(ReadDocumentInfo(document), out);
    return 0;
}

}  // namespace

Command DemoCommand() {
    return {"demo", "imbrel demo [-o OUT.png]", "convert the bundled sample and describe it (also: imbrel alone)",
            "Converts the sample document that comes with the tool (samples/sample.imb beside it) to\n"
            "imbrel-demo.png, or OUT.png, overwriting it, and prints the sample's info.",
            {{"-o", true}}, RunDemo};
}

}  // namespace imbrel_tool
