// Everything `info` reports about a document, gathered through the reader.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "hostapp/tool/opened_document.h"

namespace imbrel_tool {

struct DocumentInfo {
    std::string path;
    std::int32_t version = 0;  // of the format, from the file's header: 2 for large documents
    std::string colourMode;    // by name, from the file's header
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t depth = 0;     // bits per sample as stored
    std::int32_t channels = 0;  // of the composite image
    std::int32_t resolution = 0;  // pixels per inch, whole
    bool storesComposite = true;  // the document's own, or one it says is not
    std::vector<Guide> guides;
    std::vector<LayerInfo> layers;
};

DocumentInfo ReadDocumentInfo(OpenedDocument& document);

// The name a person sees: the Unicode name when the layer has one, else the 8-bit name, as UTF-8.
std::string ShownName(const LayerInfo& layer);
// The four characters of a blend mode key; bytes that are not printable appear as '?'.
std::string BlendModeText(std::uint32_t key);
// "vertical", "horizontal", or "direction N".
std::string GuideDirectionText(std::int32_t direction);
// Pixels without needless zeros: 16, 24.5, 1.03125.
std::string PixelsText(double pixels);

void PrintInfoText(const DocumentInfo& info, std::ostream& out);
void PrintInfoJson(const DocumentInfo& info, std::ostream& out);

}  // namespace imbrel_tool
