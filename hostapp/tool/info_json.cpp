// `info --json` for scripts: the same report as one JSON document.
#include "hostapp/tool/document_info.h"
#include "hostapp/tool/json_writer.h"
#include "hostapp/tool/utf8_text.h"

namespace imbrel_tool {

namespace {

// Writes a gathered DocumentInfo as one JSON object, in a fixed member order that follows the
// order of the calls. PrintInfoJson owns the JsonWriter and passes it to the helpers, which add
// one member or one layer object at the writer's current position. A key must be followed by
// exactly one value, as the writer places its commas and line breaks on that assumption. Optional
// parts that are absent become null, so a script finds the same members for every layer.
void WriteBounds(JsonWriter& json, const char* key, const Bounds& b) {
    json.Key(key);
    json.BeginObject();
    json.Key("top");
    json.Integer(b.top);
    json.Key("left");
    json.Integer(b.left);
    json.Key("bottom");
    json.Integer(b.bottom);
    json.Key("right");
    json.Integer(b.right);
    json.EndObject();
}

void WriteMask(JsonWriter& json, const std::optional<MaskInfo>& mask) {
    json.Key("mask");
    // The key is already written here, so the absent case still has to supply a value before it
    // returns.
    if (!mask) {
        json.Null();
        return;
    }
    json.BeginObject();
    WriteBounds(json, "bounds", mask->bounds);
    json.Key("defaultColour");
    json.Integer(mask->defaultColour);
    json.Key("relative");
    json.Bool(mask->relative);
    json.Key("enabled");
    json.Bool(mask->enabled);
    json.Key("inverted");
    json.Bool(mask->inverted);
    json.EndObject();
}

void WriteAdjustment(JsonWriter& json, const std::optional<AdjustmentInfo>& adjustment) {
    json.Key("adjustment");
    if (!adjustment) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("kind");
    json.String(adjustment->kind);
    json.Key("status");
    json.String(adjustment->status);
    json.Key("case");
    // An empty case means that the status needs no further explanation. It becomes null, while an
    // empty status would stay an empty string.
    if (adjustment->caseName.empty()) {
        json.Null();
    } else {
        json.String(adjustment->caseName);
    }
    json.EndObject();
}

void WriteLayer(JsonWriter& json, const LayerInfo& layer) {
    json.BeginObject();
    json.Key("index");
    json.Integer(layer.index);
    json.Key("name");
    // Both names are reported separately, unlike the text report, which shows a single one. The
    // 8-bit name is converted first because the writer expects UTF-8.
    json.String(EightBitNameAsUtf8(layer.name));
    json.Key("unicodeName");
    if (layer.unicodeName) {
        json.String(*layer.unicodeName);
    } else {
        json.Null();
    }
    WriteBounds(json, "bounds", layer.bounds);
    json.Key("channels");
    json.Integer(layer.channels);
    json.Key("blendMode");
    json.String(BlendModeText(layer.blendMode));
    json.Key("opacity");
    json.Integer(layer.opacity);
    json.Key("visible");
    json.Bool(layer.visible);
    json.Key("clipping");
    json.Bool(layer.clipping);
    json.Key("transparencyProtected");
    json.Bool(layer.transparencyProtected);
    WriteMask(json, layer.mask);
    json.Key("blendRanges");
    json.Integer(layer.blendRanges);
    WriteAdjustment(json, layer.adjustment);
    json.EndObject();
}

}  // namespace

// The writer's destructor ends the last line when this function returns, so nothing else should
// write to the stream before then.
void PrintInfoJson(const DocumentInfo& info, std::ostream& out) {
    JsonWriter json(out);
    json.BeginObject();
    json.Key("file");
    json.String(info.path);
    json.Key("version");
    json.Integer(info.version);
    json.Key("colourMode");
    json.String(info.colourMode);
    json.Key("width");
    json.Integer(info.columns);
    json.Key("height");
    json.Integer(info.rows);
    json.Key("depth");
    json.Integer(info.depth);
    json.Key("channels");
    json.Integer(info.channels);
    json.Key("resolution");
    json.Integer(info.resolution);
    json.Key("storesComposite");
    json.Bool(info.storesComposite);
    json.Key("guides");
    json.BeginArray();
    for (const Guide& guide : info.guides) {
        json.BeginObject();
        json.Key("position");
        // The position goes out as a number with up to 10 significant digits, such as 1.03125, not
        // as the text that PixelsText makes.
        json.Number(guide.position);
        json.Key("direction");
        json.String(GuideDirectionText(guide.direction));
        json.EndObject();
    }
    json.EndArray();
    json.Key("layers");
    json.BeginArray();
    for (const LayerInfo& layer : info.layers) WriteLayer(json, layer);
    json.EndArray();
    json.EndObject();
}

}  // namespace imbrel_tool
