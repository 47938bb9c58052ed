// One image of a document written as a PNG file: the target kind asked for, the import, the file.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "hostapp/tool/opened_document.h"
#include "hostapp/tool/png_writer.h"

namespace imbrel_tool {

enum class TargetChoice { Native, Rgb, Rgba, Indexed };

// "native", "rgb", "rgba" or "indexed"; UsageError for anything else.
TargetChoice ParseTargetChoice(const std::string& text);

// The kind the sink asks for: the one the reader proposes (RGB instead of CMYK, which PNG cannot
// hold), or the one chosen. A kind the reader cannot convert to gives what it proposed.
std::int32_t TargetKindFor(TargetChoice choice, const Announcement& announced);

// Writes the composite image (no layer) or the layer to outPath and reports it on one line.
void ConvertToFile(OpenedDocument& document, std::optional<std::int32_t> layer, TargetChoice choice,
                   const std::string& outPath, bool force, const hostapp::PngCompression& compression,
                   std::ostream& out);

}  // namespace imbrel_tool
