// Driving the reader as the authoring host would: storage, dictionaries, selection, import.
#include "hostapp/tool/opened_document.h"

#include <cstdio>
#include <cstring>

#include "hostapp/tool/failure_reasons.h"
#include "hostapp/tool/tool_error.h"

namespace imbrel_tool {

namespace {

// The reader's dictionaries are the host's own bags, so the host reads them directly.
const hostapp::PropertyBag& HostBag(IZelPropertyBag* bag) { return *static_cast<hostapp::PropertyBag*>(bag); }

// An absent key reads as 0, so callers cannot tell it from a stored zero.
std::int32_t IntValue(const hostapp::PropertyBag& bag, const char* key) { return bag.Int32(key).value_or(0); }

// A value counts as true only if it has the boolean type, is exactly one byte long and is not
// zero. An absent key gives false, so a caller with another default must test for the key first,
// as Options does.
bool BoolValue(const hostapp::PropertyBag& bag, const char* key) {
    const hostapp::BagValue* value = bag.Find(key);
    return value != nullptr && value->type == kZelValueBoolean && value->bytes.size() == 1 && value->bytes[0] != 0;
}

// Unlike the helpers above, this keeps an absent value apart from an empty one. The bytes are
// copied by length, so embedded zeros survive.
std::optional<std::string> BytesValue(const hostapp::PropertyBag& bag, const char* key) {
    const hostapp::BagValue* value = bag.Find(key);
    if (value == nullptr || value->type != kZelValueBytes) return std::nullopt;
    return std::string(value->bytes.begin(), value->bytes.end());
}

Bounds RectValue(const hostapp::PropertyBag& bag, const char* key) {
    Bounds bounds;
    const hostapp::BagValue* value = bag.Find(key);
    // The size must be exactly 16 bytes, four 32-bit sides, before they are copied out. Anything
    // else leaves the default bounds.
    if (value != nullptr && value->type == kZelValueRectangle && value->bytes.size() == sizeof(std::int32_t[4])) {
        std::int32_t sides[4];
        std::memcpy(sides, value->bytes.data(), sizeof sides);
        bounds = {sides[0], sides[1], sides[2], sides[3]};
    }
    return bounds;
}

}  // namespace

// The order matters: the file is checked, then the reader gets its storage, then it is asked for
// the layer count. A failure at any of these steps throws, so an OpenedDocument that exists has a
// known layer count.
OpenedDocument::OpenedDocument(ToolHost& host, std::string path) : host_(host), path_(std::move(path)) {
    // A missing file or a folder is reported in plain words here, before the plug-in is involved.
    if (const std::string problem = FileProblem(path_); !problem.empty()) throw ToolError(path_ + ": " + problem);
    reader_ = host_.NewReader();
    Ref<IZelUnknown> storage(host_.Services().NewFileStorage(path_));
    if (const ZelResult result = reader_->SetStorage(storage.get()); result != kZelOk) Fail(result);
    if (const ZelResult result = reader_->GetLayerCount(&layerCount_); result != kZelOk) Fail(result);
}

// This never returns, and its callers rely on that by carrying on without a check of their own.
// The message joins path, layer and reason, as in "a.imb: layer 3: truncated or unreadable".
void OpenedDocument::Fail(ZelResult result, std::optional<std::int32_t> layer) const {
    const std::string what = layer ? "layer " + std::to_string(*layer) + ": " : std::string();
    throw ToolError(path_ + ": " + what + ExplainRefusal(path_, result));
}

// The index is not checked here; a refusal by the reader becomes an error that names the layer.
LayerInfo OpenedDocument::Layer(std::int32_t index) const {
    IZelPropertyBag* made = nullptr;
    if (const ZelResult result = reader_->GetLayerProperties(index, nullptr, &made); result != kZelOk) {
        Fail(result, index);
    }
    const Ref<IZelPropertyBag> held(made);
    // Success with a null dictionary is a separate case, which has to be caught before the bag is
    // dereferenced.
    if (!held) throw ToolError(path_ + ": the plug-in gave no dictionary for layer " + std::to_string(index));
    const hostapp::PropertyBag& bag = HostBag(held.get());

    LayerInfo layer;
    layer.index = IntValue(bag, "kZelSelectorKey_layerIndex");
    layer.name = bag.String("kZelSelectorKey_layerName").value_or("");
    // This stays unset when the key is absent, which is what makes ShownName fall back to the
    // 8-bit name.
    layer.unicodeName = BytesValue(bag, "kZelSelectorKey_unicodeName");
    layer.bounds = RectValue(bag, "kZelSelectorKey_layerBounds");
    layer.channels = IntValue(bag, "kZelSelectorKey_numChannels");
    // The bag holds the key as a signed number. The cast keeps its 32 bits, so BlendModeText can
    // take the four bytes apart.
    layer.blendMode = static_cast<std::uint32_t>(IntValue(bag, "kZelSelectorKey_blendMode"));
    layer.opacity = IntValue(bag, "kZelSelectorKey_opacity");
    layer.clipping = BoolValue(bag, "kZelSelectorKey_isClippingBase");
    layer.transparencyProtected = BoolValue(bag, "kZelSelectorKey_transparencyProtected");
    layer.visible = BoolValue(bag, "kZelSelectorKey_visible");
    // The mask's values are read only when the layer says it has one. Otherwise the mask stays
    // unset, which the reports show as "-" or null.
    if (BoolValue(bag, "kZelSelectorKey_hasMask")) {
        MaskInfo mask;
        mask.bounds = RectValue(bag, "kZelSelectorKey_maskBounds");
        mask.defaultColour = IntValue(bag, "kZelSelectorKey_maskDefaultColor");
        mask.relative = BoolValue(bag, "kZelSelectorKey_maskPositionRelative");
        mask.enabled = BoolValue(bag, "kZelSelectorKey_maskEnable");
        mask.inverted = BoolValue(bag, "kZelSelectorKey_maskInverted");
        layer.mask = mask;
    }
    layer.blendRanges = IntValue(bag, "kZelSelectorKey_numBlendRanges");
    // The kind decides whether this is an adjustment layer at all. A missing status or case
    // becomes an empty string and does not cancel the entry.
    if (const std::optional<std::string> kind = bag.String("kZelSelectorKey_adjustmentKind")) {
        layer.adjustment = AdjustmentInfo{*kind, bag.String("kZelSelectorKey_adjustmentStatus").value_or(""),
                                          bag.String("kZelSelectorKey_adjustmentCase").value_or("")};
    }
    return layer;
}

DocumentOptions OpenedDocument::Options() const {
    IZelPropertyBag* made = nullptr;
    if (const ZelResult result = reader_->GetOptions(&made); result != kZelOk) Fail(result);
    const Ref<IZelPropertyBag> held(made);
    // A reader may succeed without giving options, and the document then gets the defaults.
    if (!held) return {};
    const hostapp::PropertyBag& bag = HostBag(held.get());

    DocumentOptions options;
    // The default is replaced only when the key is present, since BoolValue would turn an absent
    // key into false.
    if (bag.Find("kZelOptionsKey_storesComposite") != nullptr) {
        options.storesComposite = BoolValue(bag, "kZelOptionsKey_storesComposite");
    }
    // An absent count reads as 0 and gives no guides.
    const std::int32_t count = IntValue(bag, "kZelOptionsKey_numGuides");
    for (std::int32_t i = 0; i < count; ++i) {
        const std::optional<std::string> text = bag.String("kZelOptionsKey_guideInfo" + std::to_string(i));
        Guide guide;
        long direction = 0;
        // Guides are numbered from 0 and described as text: "24.5 1" gives position 24.5 and
        // direction 1, which is horizontal. Both numbers must be read, or the whole call fails.
        // The direction is scanned into a long because %ld requires one.
        if (!text || std::sscanf(text->c_str(), "%lf %ld", &guide.position, &direction) != 2) {
            throw ToolError(path_ + ": the plug-in described guide " + std::to_string(i) + " unreadably");
        }
        guide.direction = static_cast<std::int32_t>(direction);
        options.guides.push_back(guide);
    }
    return options;
}

// The choice stays in force for later selections of the whole document, while selecting a single
// layer ignores it. Even an empty list counts as a choice.
void OpenedDocument::ComposeLayers(std::vector<std::uint8_t> shown) { composition_ = std::move(shown); }

// Tells the reader what the next import delivers: a composite made from chosen layers, the
// document's own composite through a null selector, or one layer. It must run before ReadInto,
// which passes on no selection and uses the layer number just for error messages.
void OpenedDocument::Select(std::optional<std::int32_t> layer) {
    if (!layer && composition_) {
        const Ref<IZelPropertyBag> selector(host_.Services().NewBag());
        const std::int32_t on = 1;
        selector->PutValue(kZelValueInt32, &on, sizeof on, "kZelSelectorKey_composeLayers");
        selector->PutValue(kZelValueBytes, composition_->data(), static_cast<std::int32_t>(composition_->size()),
                           "kZelSelectorKey_layerVisibility");
        if (const ZelResult result = reader_->SelectLayer(selector.get()); result != kZelOk) Fail(result, layer);
        return;
    }
    if (!layer) {
        if (const ZelResult result = reader_->SelectLayer(nullptr); result != kZelOk) Fail(result, layer);
        return;
    }
    // The range is checked before the reader is asked, so a wrong number gets a message with the
    // document's layer count.
    if (*layer < 0 || *layer >= layerCount_) {
        throw ToolError(path_ + ": layer " + std::to_string(*layer) + " does not exist: the document has " +
                        std::to_string(layerCount_) + (layerCount_ == 1 ? " layer" : " layers"));
    }
    // A layer's own dictionary is its selector.
    IZelPropertyBag* made = nullptr;
    if (const ZelResult result = reader_->GetLayerProperties(*layer, nullptr, &made); result != kZelOk) {
        Fail(result, layer);
    }
    const Ref<IZelPropertyBag> selector(made);
    if (const ZelResult result = reader_->SelectLayer(selector.get()); result != kZelOk) Fail(result, layer);
}

// Any result but kZelOk throws. Announce therefore depends on the reader answering kZelOk when its
// sink finishes at BeginImage.
void OpenedDocument::ReadInto(hostapp::SinkBase& sink, std::optional<std::int32_t> layer) {
    if (const ZelResult result = reader_->ReadIntoReceptor(&sink, &zel_id::kPixelSink); result != kZelOk) {
        Fail(result, layer);
    }
}

Announcement OpenedDocument::Announce(std::optional<std::int32_t> layer) {
    Select(layer);
    // Finishing at BeginImage ends the import before anything is decoded.
    hostapp::RecordingSink sink(host_.Services());
    sink.AnswerAt(hostapp::Call::BeginImage, 1, kZelErr_SinkFinished);
    ReadInto(sink, layer);
    const std::vector<const hostapp::SinkEvent*> begun = sink.EventsOf(hostapp::Call::BeginImage);
    // A reader can return success without ever reaching BeginImage, and front() on an empty list
    // would be undefined.
    if (begun.empty()) throw ToolError(path_ + ": the plug-in announced no image");
    return {begun.front()->pixels, begun.front()->alpha, begun.front()->layoutCode};
}

hostapp::CollectedImage OpenedDocument::Import(std::optional<std::int32_t> layer,
                                               std::optional<std::int32_t> targetKind) {
    Select(layer);
    hostapp::CollectingSink sink(host_.Services());
    // The target kind has to be in the sink before the import starts, because ReadInto runs the
    // import to its end.
    sink.targetKind = targetKind;
    ReadInto(sink, layer);
    const hostapp::CollectedImage& image = sink.Image();
    // Success from the reader is not enough: the image must have been ended and its row count must
    // match the announcement. With 300 of 480 rows the call throws and returns no partial image.
    if (!image.ended || image.rowsReceived != image.pixels.rows) {
        throw ToolError(path_ + ": the plug-in delivered " + std::to_string(image.rowsReceived) + " of " +
                        std::to_string(image.pixels.rows) + " rows");
    }
    // The image belongs to the local sink, so it is returned as a copy; a reference would dangle
    // once the sink is destroyed.
    return image;
}

}  // namespace imbrel_tool
