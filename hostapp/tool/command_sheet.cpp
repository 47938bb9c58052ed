// `imbrel sheet FILE -o SHEET.png`: the composite and every layer at a glance.
#include "hostapp/tool/commands.h"
#include "hostapp/tool/contact_sheet.h"
#include "hostapp/tool/delivered_png.h"
#include "hostapp/tool/opened_document.h"
#include "hostapp/tool/output_file.h"
#include "hostapp/tool/tool_error.h"

namespace imbrel_tool {

namespace {

// RGBA is asked for so that transparency and masks come along where the image has them.
SheetPicture Picture(OpenedDocument& document, std::optional<std::int32_t> layer) {
    SheetPicture picture;
    if (layer) {
        const LayerInfo info = document.Layer(*layer);
        // An empty layer keeps its place in the sheet with a 0 x 0 image, which shows as bare
        // checkerboard. Returning here also keeps it from DeliveredPng, which throws for an image
        // without pixels.
        if (info.bounds.Empty()) return picture;
        // Only a layer has an offset; the composite stays at 0, 0 and so covers the canvas from
        // its corner.
        picture.left = info.bounds.left;
        picture.top = info.bounds.top;
    }
    const hostapp::CollectedImage image = document.Import(layer, kPixelKindRGBA);
    try {
        picture.image = ToRgba(DeliveredPng(image));
    } catch (const ToolError& error) {
        // The conversion error doesn't know which image it was about, so the document and the
        // layer number, or "composite", are put in front.
        throw ToolError(document.Path() + ": " + (layer ? "layer " + std::to_string(*layer) : "composite") + ": " +
                        error.what());
    }
    return picture;
}

// Imports the composite first, because its size serves as the document canvas on which the layers
// are placed, then the layers from 0 upwards. All pictures are held in memory until the sheet is
// drawn, and an exception from any of them ends the run before the output is written.
int RunSheet(const CommandLine& line, std::ostream& out) {
    ExpectOperands(line, 1, 1);
    ToolHost host;
    OpenedDocument document(host, line.Operands().front());
    std::vector<SheetPicture> pictures = {Picture(document, std::nullopt)};
    const std::uint32_t width = pictures.front().image.width;
    const std::uint32_t height = pictures.front().image.height;
    for (std::int32_t k = 0; k < document.LayerCount(); ++k) pictures.push_back(Picture(document, k));
    const hostapp::PngImage sheet = ContactSheet(width, height, pictures);
    // Without -o the name is made from the document's path, so the sheet lands beside the
    // document.
    const std::string target = line.Value("-o").value_or(ReplaceExtension(document.Path(), "-sheet.png"));
    WriteOutputFile(target, hostapp::EncodePng(sheet), line.Has("--force"));
    // The count includes the composite and empty layers: a document with 5 layers reports 6
    // thumbnails.
    out << "wrote " << target << " (" << pictures.size() << " thumbnails, " << sheet.width << " x " << sheet.height
        << ")\n";
    return 0;
}

}  // namespace

Command SheetCommand() {
    return {"sheet", "imbrel sheet FILE [-o SHEET.png] [--force]",
            "one picture of the composite and every layer as thumbnails",
            "Writes the composite image and every layer, in layer order, as thumbnails of at most 256\n"
            "pixels on the long side, over a checkerboard so that transparency and masks show. Each\n"
            "layer sits where it lies in the document.\n"
            "  -o SHEET.png   the file to write (default: FILE with -sheet.png)\n"
            "  --force        overwrite it if it exists",
            {{"-o", true}, {"--force", false}}, RunSheet};
}

}  // namespace imbrel_tool
