// `info` for people: a summary line, whether the composite is stored, the guides, a table of the
// layers, and one of the adjustment layers when there are any.
#include <algorithm>

#include "hostapp/tool/document_info.h"
#include "hostapp/tool/utf8_text.h"

namespace imbrel_tool {

namespace {

// Prints a DocumentInfo as indented lines followed by up to two aligned tables. PrintInfoText
// writes the summary and the guides, then collects the layers as rows of text, with a heading row
// first. PrintTable needs those rows complete before it prints, because a column's width depends
// on its longest cell. PrintAdjustments builds a second table from the same layers and prints
// nothing when none of them has an adjustment.
std::string BoundsText(const Bounds& b) {
    return std::to_string(b.top) + "," + std::to_string(b.left) + "," + std::to_string(b.bottom) + "," +
           std::to_string(b.right);
}

std::string YesNo(bool value) { return value ? "yes" : "no"; }

// Flags are named only when they depart from the plain case, so an enabled mask reads "0,0,10,20
// default 255" and a disabled one ends in " disabled".
std::string MaskText(const std::optional<MaskInfo>& mask) {
    if (!mask) return "-";
    std::string text = BoundsText(mask->bounds) + " default " + std::to_string(mask->defaultColour);
    if (mask->inverted) text += " inverted";
    if (mask->relative) text += " relative";
    if (!mask->enabled) text += " disabled";
    return text;
}

using Row = std::vector<std::string>;

// The rows must not be empty, and no row may have more cells than the first, which sets the number
// of columns.
void PrintTable(const std::vector<Row>& rows, std::ostream& out) {
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const Row& row : rows) {
        // Widths are counted in terminal columns, not bytes, so that names with multi-byte
        // characters still line up.
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], TerminalColumns(row[c]));
    }
    for (const Row& row : rows) {
        std::string line = "    ";
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The padding brings a cell to its column's width plus a gap of 2: in a column with
            // "#" and "12", "#" gets 3 spaces and "12" gets 2. The subtraction cannot wrap, as the
            // width is the maximum over these same cells. The last cell gets no padding, which
            // avoids trailing spaces.
            if (c + 1 < row.size()) line += std::string(widths[c] - TerminalColumns(row[c]) + 2, ' ');
        }
        out << line << '\n';
    }
}

// "applied", or the status with the case that makes it so.
std::string AdjustmentText(const AdjustmentInfo& adjustment) {
    return adjustment.caseName.empty() ? adjustment.status : adjustment.status + " (" + adjustment.caseName + ")";
}

// What the composite made from the layers makes of each adjustment layer, which stores no pixels.
void PrintAdjustments(const std::vector<LayerInfo>& layers, std::ostream& out) {
    std::vector<Row> rows = {{"#", "name", "adjustment", "in the composite"}};
    for (const LayerInfo& layer : layers) {
        if (!layer.adjustment) continue;
        const std::string name = ShownName(layer);
        rows.push_back({std::to_string(layer.index), name.empty() ? "\"\"" : name, layer.adjustment->kind,
                        AdjustmentText(*layer.adjustment)});
    }
    // A single row is the heading alone, so there is no adjustment layer to list.
    if (rows.size() == 1) return;
    out << "  adjustment layers: " << rows.size() - 1 << '\n';
    PrintTable(rows, out);
}

}  // namespace

void PrintInfoText(const DocumentInfo& info, std::ostream& out) {
    out << info.path << '\n';
    out << "  " << info.colourMode << ", " << info.depth << (info.depth == 1 ? " bit" : " bits") << ", "
        << info.channels << (info.channels == 1 ? " channel, " : " channels, ") << info.columns << " x " << info.rows
        << " pixels, " << info.resolution << " ppi, format version " << info.version << '\n';
    out << "  composite: " << (info.storesComposite ? "stored" : "not stored") << '\n';
    out << "  guides: " << info.guides.size() << '\n';
    for (const Guide& guide : info.guides) {
        out << "    " << GuideDirectionText(guide.direction) << " at " << PixelsText(guide.position) << " px\n";
    }
    out << "  layers: " << info.layers.size() << '\n';
    // Without layers both tables are left out, and the report ends with the line "layers: 0".
    if (info.layers.empty()) return;
    std::vector<Row> rows = {{"#", "name", "bounds t,l,b,r", "channels", "blend", "opacity", "visible", "clipping",
                              "protected", "mask", "ranges"}};
    for (const LayerInfo& layer : info.layers) {
        const std::string name = ShownName(layer);
        // An empty name is shown as a pair of quotes, so that the cell does not look like a
        // missing value.
        rows.push_back({std::to_string(layer.index), name.empty() ? "\"\"" : name,
                        BoundsText(layer.bounds), std::to_string(layer.channels), BlendModeText(layer.blendMode),
                        std::to_string(layer.opacity), YesNo(layer.visible), YesNo(layer.clipping),
                        YesNo(layer.transparencyProtected), MaskText(layer.mask), std::to_string(layer.blendRanges)});
    }
    PrintTable(rows, out);
    PrintAdjustments(info.layers, out);
}

}  // namespace imbrel_tool
