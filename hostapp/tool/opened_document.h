// One document handed to a plug-in reader: its dictionaries, its announced layout and its pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostapp/pixel_sinks.h"
#include "hostapp/tool/tool_host.h"

namespace imbrel_tool {

struct Bounds {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;

    // True when the rectangle covers no pixel, as the bounds of a layer without pixels do.
    bool Empty() const { return right <= left || bottom <= top; }
};

struct MaskInfo {
    Bounds bounds;
    std::int32_t defaultColour = 0;
    bool relative = false;
    bool enabled = false;
    bool inverted = false;
};

// What the composite makes of an adjustment layer.
struct AdjustmentInfo {
    std::string kind;      // e.g. "curves"
    std::string status;    // "applied", "approximate" or "passed over"
    std::string caseName;  // why it is not applied exactly, e.g. "adjustment-levels-gamma-toe"; empty when it is
};

// A layer as its property dictionary describes it.
struct LayerInfo {
    std::int32_t index = 0;
    std::string name;                        // the 8-bit name, bytes as stored
    std::optional<std::string> unicodeName;  // UTF-8, when the layer has one
    Bounds bounds;
    std::int32_t channels = 0;
    std::uint32_t blendMode = 0;  // four characters, the first in the top byte
    std::int32_t opacity = 0;
    bool clipping = false;
    bool transparencyProtected = false;
    bool visible = false;
    std::optional<MaskInfo> mask;
    std::int32_t blendRanges = 0;
    std::optional<AdjustmentInfo> adjustment;  // for an adjustment layer
};

struct Guide {
    double position = 0;     // pixels
    std::int32_t direction = 0;  // 0 vertical, 1 horizontal
};

// What the options dictionary says about the document.
struct DocumentOptions {
    std::vector<Guide> guides;
    bool storesComposite = true;  // also when the plug-in does not say
};

// What the reader announces in BeginImage, before any conversion.
struct Announcement {
    PixelDescription pixels{};
    AlphaDescription alpha{};
    std::int32_t layoutCode = 0;
};

class OpenedDocument {
public:
    // Hands the file to a new reader; throws ToolError "PATH: reason" when the reader refuses it.
    OpenedDocument(ToolHost& host, std::string path);

    const std::string& Path() const { return path_; }
    std::int32_t LayerCount() const { return layerCount_; }
    LayerInfo Layer(std::int32_t index) const;
    DocumentOptions Options() const;
    // From now on the composite image is the one made from the layers, each shown as `shown` says in
    // record order (0 hidden, 1 shown, any other byte as the layer's flags say).
    void ComposeLayers(std::vector<std::uint8_t> shown);
    // Whether the composite image is the one made from the layers: asked for, or the document stores none.
    bool ComposesLayers() const { return composition_.has_value() || (layerCount_ > 0 && !Options().storesComposite); }
    // The layout of the composite image (no layer) or of one layer, as the reader announces it.
    Announcement Announce(std::optional<std::int32_t> layer);
    // The composite image or one layer, converted to targetKind when one is given.
    hostapp::CollectedImage Import(std::optional<std::int32_t> layer, std::optional<std::int32_t> targetKind);

private:
    // Throws "PATH: reason", or "PATH: layer N: reason" when the refusal concerns a layer.
    [[noreturn]] void Fail(ZelResult result, std::optional<std::int32_t> layer = std::nullopt) const;
    // Makes the reader's selection the composite image or the layer; checks the index first.
    void Select(std::optional<std::int32_t> layer);
    void ReadInto(hostapp::SinkBase& sink, std::optional<std::int32_t> layer);

    ToolHost& host_;
    std::string path_;
    Ref<IZelReader> reader_;
    std::int32_t layerCount_ = 0;
    std::optional<std::vector<std::uint8_t>> composition_;
};

}  // namespace imbrel_tool
