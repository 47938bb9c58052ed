// Converting one image of a document to a PNG file.
#include "hostapp/tool/conversion.h"

#include <filesystem>
#include <stdexcept>

#include "hostapp/tool/delivered_png.h"
#include "hostapp/tool/output_file.h"
#include "hostapp/tool/tool_error.h"

namespace imbrel_tool {

// Takes one image of a document, the composite or a layer, to a PNG file. The user's choice of
// kind is combined with what the reader announces to give the kind to request; the import is then
// made in that kind, turned into a PNG in memory and written. Announcing comes before importing
// because the native kind is known only from the announcement. The file is written last, so a
// failed import or encoding leaves an existing output as it was.
TargetChoice ParseTargetChoice(const std::string& text) {
    if (text == "native") return TargetChoice::Native;
    if (text == "rgb") return TargetChoice::Rgb;
    if (text == "rgba") return TargetChoice::Rgba;
    if (text == "indexed") return TargetChoice::Indexed;
    throw UsageError("--as takes native, rgb, rgba or indexed, not \"" + text + "\"");
}

std::int32_t TargetKindFor(TargetChoice choice, const Announcement& announced) {
    switch (choice) {
        case TargetChoice::Rgb: return kPixelKindRGB;
        case TargetChoice::Rgba: return kPixelKindRGBA;
        case TargetChoice::Indexed: return kPixelKindIndexed;
        // Leaves the switch, so that the announced kind decides below.
        case TargetChoice::Native: break;
    }
    if (announced.alpha.targetKind == kPixelKindCMYK) {
        return announced.alpha.hasAlpha != 0 ? kPixelKindRGBA : kPixelKindRGB;
    }
    return announced.alpha.targetKind;
}

void ConvertToFile(OpenedDocument& document, std::optional<std::int32_t> layer, TargetChoice choice,
                   const std::string& outPath, bool force, const hostapp::PngCompression& compression,
                   std::ostream& out) {
    const std::string what = layer ? "layer " + std::to_string(*layer)
                                   : std::string(document.ComposesLayers() ? "the composite made from the layers"
                                                                           : "the composite image");
    std::error_code unknown;  // an output that does not exist yet is not the document
    // Compares the files and not the spelling of their paths, so "./a.imb" is recognised as
    // "a.imb". The test does not look at force: overwriting the document is refused even then.
    if (std::filesystem::equivalent(document.Path(), outPath, unknown)) {
        throw ToolError(outPath + ": is the document itself; name another output with -o");
    }
    const std::int32_t targetKind = TargetKindFor(choice, document.Announce(layer));
    const hostapp::CollectedImage image = document.Import(layer, targetKind);
    hostapp::PngImage png;
    std::vector<std::uint8_t> bytes;
    try {
        png = DeliveredPng(image);
        bytes = hostapp::EncodePng(png, compression);
    } catch (const ToolError& error) {
        throw ToolError(document.Path() + ": " + what + ": " + error.what());
    } catch (const std::exception& error) {
        throw ToolError(outPath + ": cannot encode the PNG: " + error.what());
    }
    WriteOutputFile(outPath, bytes, force);
    out << "wrote " << outPath << " (" << what << ", " << PngDescription(png) << ")\n";
}

}  // namespace imbrel_tool
