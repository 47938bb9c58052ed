// `imbrel info FILE [--json]`: the document and its layers.
#include <iostream>

#include "hostapp/tool/commands.h"
#include "hostapp/tool/document_info.h"

namespace imbrel_tool {

namespace {

// Opens the one named document on a ToolHost and gathers what is to be shown into a DocumentInfo
// before choosing a printer, so the JSON and text forms draw on the same data. InfoCommand hands
// RunInfo out as a plain function pointer beside its option list.
int RunInfo(const CommandLine& line, std::ostream& out) {
    ExpectOperands(line, 1, 1);
    ToolHost host;
    // The document is opened on the host, so the host is declared first and, by reverse
    // destruction, outlives it.
    OpenedDocument document(host, line.Operands().front());
    const DocumentInfo info = ReadDocumentInfo(document);
    if (line.Has("--json")) {
        PrintInfoJson(info, out);
    } else {
        PrintInfoText(info, out);
    }
    return 0;
}

}  // namespace

Command InfoCommand() {
    return {"info", "imbrel info FILE [--json]", "describe a document: size, mode, guides and layers",
            "Prints the document's size, depth, colour mode, channels, resolution, whether it stores its own\n"
            "composite, its guides, and a table of its layers (name, bounds, channels, blend mode, opacity,\n"
            "flags, user mask, blending ranges); a layer's Unicode name is shown when it has one.\n"
            "  --json   the same as one JSON document",
            {{"--json", false}}, RunInfo};
}

}  // namespace imbrel_tool
