// `imbrel check FILE...`: one line per file, readable or the reason.
#include "hostapp/tool/commands.h"
#include "hostapp/tool/failure_reasons.h"
#include "hostapp/tool/file_header.h"
#include "hostapp/tool/opened_document.h"
#include "hostapp/tool/tool_error.h"

namespace imbrel_tool {

namespace {

// The format check first; a file that passes it is then read whole, composite and layers, so that
// "readable" means every conversion of it will succeed.
struct Verdict {
    bool readable;
    std::string line;
};

Verdict CheckFile(ToolHost& host, const std::string& path) {
    // An empty string means no problem was found; otherwise the text becomes the reason on the
    // line.
    if (const std::string problem = FileProblem(path); !problem.empty()) return {false, path + ": " + problem};
    hostapp::FileSpecification specification{};
    try {
        // MakeFileSpecification throws for a path it cannot hold, which here becomes a verdict, so
        // the files after it are still checked.
        specification = hostapp::Host::MakeFileSpecification(path);
    } catch (const std::invalid_argument&) {
        return {false, path + ": the path is too long"};
    }
    const Ref<IZelReader> reader = host.NewReader();
    if (const ZelResult result = reader->CanReadFile(&specification, nullptr); result != kZelOk) {
        return {false, path + ": " + ExplainRefusal(path, result)};
    }
    try {
        OpenedDocument document(host, path);
        const hostapp::CollectedImage composite = document.Import(std::nullopt, std::nullopt);
        // The pixels are dropped: the import is done only because it throws a ToolError when a
        // layer cannot be read.
        for (std::int32_t k = 0; k < document.LayerCount(); ++k) document.Import(k, std::nullopt);
        // A missing header costs only the mode name; the verdict stays readable.
        const std::optional<FileHeader> header = ReadFileHeader(path);
        const std::int32_t layers = document.LayerCount();
        // A file of 640 by 480 with one layer ends in "640 x 480, 1 layer)", one with none in "0
        // layers)".
        return {true, path + ": readable (" + (header ? ColourModeName(header->colourMode) : "unknown mode") + ", " +
                          std::to_string(composite.pixels.columns) + " x " + std::to_string(composite.pixels.rows) +
                          ", " + std::to_string(layers) + (layers == 1 ? " layer)" : " layers)")};
    } catch (const ToolError& error) {
        // The message is printed as it stands, with no path put before it.
        return {false, error.what()};
    }
}

int RunCheck(const CommandLine& line, std::ostream& out) {
    // The cast gives the largest size_t, so there is no upper limit on the number of files.
    ExpectOperands(line, 1, static_cast<std::size_t>(-1));
    ToolHost host;
    int status = 0;
    for (const std::string& path : line.Operands()) {
        const Verdict verdict = CheckFile(host, path);
        out << verdict.line << '\n';
        // Nothing sets the status back to 0, so one unreadable file decides it while the rest are
        // still checked.
        if (!verdict.readable) status = kExitFailure;
    }
    return status;
}

}  // namespace

Command CheckCommand() {
    return {"check", "imbrel check FILE...", "tell for each file whether the plug-in can read it",
            "Prints one line per file: \"readable\" with its mode, size and layer count, or the reason it is not.\n"
            "The exit status is 0 only when every file is readable.",
            {}, RunCheck};
}

}  // namespace imbrel_tool
