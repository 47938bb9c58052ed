// Gathering the report: the announced composite layout, the guides and every layer's dictionary.
#include "hostapp/tool/document_info.h"

#include <cstdio>

#include "hostapp/tool/file_header.h"
#include "hostapp/tool/utf8_text.h"

namespace imbrel_tool {

DocumentInfo ReadDocumentInfo(OpenedDocument& document) {
    DocumentInfo info;
    info.path = document.Path();
    // The colour mode and the version are what the reader's interfaces do not name.
    const std::optional<FileHeader> header = ReadFileHeader(document.Path());
    info.version = header ? header->version : 0;
    info.colourMode = header ? ColourModeName(header->colourMode) : "unknown";
    const Announcement composite = document.Announce(std::nullopt);
    info.columns = composite.pixels.columns;
    info.rows = composite.pixels.rows;
    // The depth the document stores: 32-bit documents are announced as the 8 bits they are delivered in.
    info.depth = header ? header->depth : composite.pixels.bitsPerSample;
    info.channels = composite.pixels.samplesPerPixel;
    info.resolution = composite.pixels.horizontalResolution;
    DocumentOptions options = document.Options();
    info.guides = std::move(options.guides);
    info.storesComposite = options.storesComposite;
    for (std::int32_t k = 0; k < document.LayerCount(); ++k) info.layers.push_back(document.Layer(k));
    return info;
}

std::string ShownName(const LayerInfo& layer) {
    return layer.unicodeName ? *layer.unicodeName : EightBitNameAsUtf8(layer.name);
}

std::string BlendModeText(std::uint32_t key) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((key >> shift) & 0xFF);
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

std::string GuideDirectionText(std::int32_t direction) {
    if (direction == 0) return "vertical";
    if (direction == 1) return "horizontal";
    return "direction " + std::to_string(direction);
}

std::string PixelsText(double pixels) {
    char text[40];
    std::snprintf(text, sizeof text, "%.5f", pixels);
    std::string trimmed = text;
    while (trimmed.back() == '0') trimmed.pop_back();
    if (trimmed.back() == '.') trimmed.pop_back();
    return trimmed;
}

}  // namespace imbrel_tool
