// `imbrel convert`: the composite image, one layer, or every layer, as PNG files.
#include <filesystem>
#include <map>

#include "hostapp/tool/commands.h"
#include "hostapp/tool/conversion.h"
#include "hostapp/tool/output_file.h"
#include "hostapp/tool/tool_error.h"

namespace imbrel_tool {

namespace {

std::int32_t LayerNamed(const OpenedDocument& document, const std::string& name) {
    for (std::int32_t k = 0; k < document.LayerCount(); ++k) {
        if (document.Layer(k).name == name) return k;
    }
    throw ToolError(document.Path() + ": no layer is named \"" + name + "\"");
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// What replaces the document's extension in the name of its PNG: ".png", or "-layerN.png".
std::string PngSuffix(std::optional<std::int32_t> layer) {
    return layer ? "-layer" + std::to_string(*layer) + ".png" : std::string(".png");
}

void ConvertAllLayers(OpenedDocument& document, const std::string& folder, TargetChoice choice, bool force,
                      std::ostream& out) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) throw ToolError(folder + ": cannot be made a folder");
    if (document.LayerCount() == 0) {
        out << document.Path() << ": has no layers; nothing written\n";
        return;
    }
    const std::string name = FileName(document.Path());
    std::map<std::int32_t, std::string> targets;
    for (std::int32_t k = 0; k < document.LayerCount(); ++k) {
        if (document.Layer(k).bounds.Empty()) continue;
        targets[k] = (std::filesystem::path(folder) / ReplaceExtension(name, PngSuffix(k))).string();
        // Refused before anything is written, so a second run does not leave a mix of old and new.
        RefuseToOverwrite(targets[k], force);
    }
    for (std::int32_t k = 0; k < document.LayerCount(); ++k) {
        if (targets.count(k) == 0) {
            out << "skipped layer " << k << " (empty)\n";
        } else {
            ConvertToFile(document, k, choice, targets[k], force, out);
        }
    }
}

int RunConvert(const CommandLine& line, std::ostream& out) {
    ExpectOperands(line, 1, 1);
    const int selections = line.Has("--layer") + line.Has("--layer-name") + line.Has("--all-layers");
    if (selections > 1) throw UsageError("give only one of --layer, --layer-name and --all-layers");
    if (line.Has("--all-layers") && line.Has("-o")) throw UsageError("-o names one file; --all-layers writes many");
    const TargetChoice choice = ParseTargetChoice(line.Value("--as").value_or("native"));
    std::optional<std::int32_t> layer;
    if (const auto index = line.Value("--layer")) layer = ParseIndex("--layer", *index);
    const bool force = line.Has("--force");

    ToolHost host;
    OpenedDocument document(host, line.Operands().front());
    if (const auto folder = line.Value("--all-layers")) {
        ConvertAllLayers(document, *folder, choice, force, out);
        return 0;
    }
    if (const auto name = line.Value("--layer-name")) layer = LayerNamed(document, *name);
    const std::string target = line.Value("-o").value_or(ReplaceExtension(document.Path(), PngSuffix(layer)));
    ConvertToFile(document, layer, choice, target, force, out);
    return 0;
}

}  // namespace

Command ConvertCommand() {
    return {"convert",
            "imbrel convert FILE [-o OUT.png] [--layer N | --layer-name NAME | --all-layers DIR]\n"
            "                    [--as native|rgb|rgba|indexed] [--force]",
            "write the composite image or layers as PNG",
            "Reads the composite image, or one layer, through the plug-in and writes it as PNG.\n"
            "  -o OUT.png          the file to write (default: FILE with .png, or -layerN.png)\n"
            "  --layer N           layer N (0 is the first)\n"
            "  --layer-name NAME   the first layer of that name\n"
            "  --all-layers DIR    every layer, as DIR/STEM-layerN.png, STEM being FILE's name\n"
            "                      without its folder and extension; empty layers are skipped\n"
            "  --as KIND           the pixels asked for: native (what the plug-in proposes; RGB for\n"
            "                      CMYK), rgb, rgba or indexed; a kind the plug-in cannot make for\n"
            "                      this image gives what it proposes\n"
            "  --force             overwrite files that exist",
            {{"-o", true}, {"--layer", true}, {"--layer-name", true}, {"--all-layers", true}, {"--as", true},
             {"--force", false}},
            RunConvert};
}

}  // namespace imbrel_tool
