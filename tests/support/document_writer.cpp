// The document as a whole: header, colour-mode data, image resources, layer section, composite.
#include "tests/support/document_writer.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "tests/support/byte_sink.h"
#include "tests/support/image_data_writer.h"

namespace docwriter {

namespace {

// Collects a document's fields through chained setters and writes them in one pass: header,
// colour-mode data, image resources, layer section, composite. Nothing is encoded until write(),
// which fills a ByteSink and notes in a Layout where the parts landed, as offsets from the start
// of the document. Lengths come before their content, so WriteSection and WriteTaggedBlocks leave
// room and patch the number in afterwards. Sections nest, an inner one being finished before the
// outer length is measured. Overrides let a test store a count, length or content that disagrees
// with the rest.
constexpr std::uint16_t kResolutionResource = 1005;
constexpr std::uint16_t kGuidesResource = 1032;
constexpr std::uint16_t kVersionInfoResource = 1057;
constexpr std::size_t kColorPlaneSize = 256;

std::uint32_t Length32(std::size_t length) {
    // Checked before narrowing, since the cast would silently drop the upper bits and store a
    // small, wrong length.
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("docwriter: a section does not fit a 32-bit length");
    }
    return static_cast<std::uint32_t>(length);
}

// A length word of `lengthBytes` bytes, then the content `write` produces (or the edits of
// `section`), then the length.
template <class WriteContent>
void WriteSection(ByteSink& sink, const Section& section, std::size_t& lengthAt, std::size_t& contentAt,
                  WriteContent&& write, std::size_t lengthBytes = 4) {
    // Both offsets are noted before any content is written, so they are set even when the content
    // is replaced. In that case `write` does not run, and whatever it would have noted in the
    // layout stays unset.
    lengthAt = sink.size();
    sink.Fill(lengthBytes, 0);
    contentAt = sink.size();
    if (section.content) {
        sink.Append(*section.content);
    } else {
        write();
    }
    sink.Append(section.extra);
    // The cut comes after the extra bytes and counts both: 10 bytes of content, 2 extra and a cut
    // of 5 leave 5. The comparison matters because Cut resizes, and a larger size would add zeros.
    if (section.cut && *section.cut < sink.size() - contentAt) {
        sink.Cut(contentAt + *section.cut);
    }
    // Measured last, so the length matches what is left after the cut unless the test gives its
    // own. Patch throws when the number does not fit the length word.
    sink.Patch(lengthAt, section.length.value_or(sink.size() - contentAt), lengthBytes);
}

void WriteResource(ByteSink& sink, const Resource& resource) {
    if (resource.signature.size() != 4) {
        throw std::invalid_argument("docwriter: a resource signature has four bytes");
    }
    if (resource.name.size() > std::numeric_limits<std::uint8_t>::max()) {
        throw std::invalid_argument("docwriter: a resource name has at most 255 bytes");
    }
    sink.Text(resource.signature);
    sink.U16(resource.id);
    sink.U8(static_cast<std::uint8_t>(resource.name.size()));
    sink.Text(resource.name);
    // The length byte and the name together take an even number of bytes: an empty name takes 2,
    // one of three bytes takes 4 and one of four takes 6.
    sink.Fill(resource.name.size() % 2 == 0 ? 1 : 0, 0);
    sink.U32(resource.sizeField.value_or(Length32(resource.data.size())));
    sink.Append(resource.data);
    // This padding is not part of the size written above, and it follows the real data size even
    // when sizeField says something else.
    sink.Fill(resource.data.size() % 2, 0);
}

// Edits keyed by (plane, row) narrowed to one plane.
template <class Value>
std::map<std::size_t, Value> EditsOfPlane(const std::map<std::pair<std::size_t, std::size_t>, Value>& edits,
                                          std::size_t plane) {
    std::map<std::size_t, Value> rows;
    // The map is sorted by plane and then by row, so one plane's edits lie side by side. With keys
    // (0,5), (1,0), (1,7) and (2,3), plane 1 gives rows 0 and 7.
    for (auto it = edits.lower_bound({plane, 0}); it != edits.end() && it->first.first == plane; ++it) {
        rows.emplace(it->first.second, it->second);
    }
    return rows;
}

// The last key has the highest plane, so looking at it alone is enough. Without this check such an
// edit would be dropped silently, since EditsOfPlane is asked only about planes that exist.
template <class Value>
void CheckEditedPlanes(const std::map<std::pair<std::size_t, std::size_t>, Value>& edits, std::size_t planes) {
    if (!edits.empty() && edits.rbegin()->first.first >= planes) {
        throw std::out_of_range("docwriter: edit of a composite plane that does not exist");
    }
}

// Colour channels of a layer in this colour mode.
int ColourChannels(std::uint16_t mode) {
    if (mode == RgbMode) return 3;
    if (mode == CmykMode) return 4;
    return 1;
}

}  // namespace

std::size_t Rect::Width() const {
    // Widened before subtracting, so edges far apart do not overflow 32 bits. A right edge at or
    // left of the left edge gives 0 rather than a huge unsigned number.
    const std::int64_t width = std::int64_t{right} - left;
    return width > 0 ? static_cast<std::size_t>(width) : 0;
}

std::size_t Rect::Height() const {
    const std::int64_t height = std::int64_t{bottom} - top;
    return height > 0 ? static_cast<std::size_t>(height) : 0;
}

// Tests whether the optional fields are present, not their values, so a length set to 0 counts as
// an edit. WriteLayerSection relies on this to write parts it would otherwise leave out.
bool Section::Edited() const { return length || content || !extra.empty() || cut; }

Document::Document(std::uint16_t mode, std::uint16_t depth, std::uint32_t width, std::uint32_t height,
                   std::uint16_t channels)
    : channels_(channels), rows_(height), columns_(width), depth_(depth), mode_(mode) {}

Document& Document::signature(std::string_view four) {
    if (four.size() != 4) {
        throw std::invalid_argument("docwriter: the document signature has four bytes");
    }
    signature_ = std::string(four);
    return *this;
}

Document& Document::version(std::uint16_t value) {
    version_ = value;
    return *this;
}

Document& Document::reserved(std::array<std::uint8_t, 6> bytes) {
    reserved_ = bytes;
    return *this;
}

Document& Document::channels(std::uint16_t value) {
    channels_ = value;
    // From here on the header states this number even when the composite has a different number of
    // planes.
    channelsSet_ = true;
    return *this;
}

Document& Document::rows(std::uint32_t value) {
    rows_ = value;
    return *this;
}

Document& Document::columns(std::uint32_t value) {
    columns_ = value;
    return *this;
}

Document& Document::depth(std::uint16_t value) {
    depth_ = value;
    return *this;
}

Document& Document::mode(std::uint16_t value) {
    mode_ = value;
    return *this;
}

Document& Document::colorTable(const Bytes& red, const Bytes& green, const Bytes& blue) {
    if (red.size() != kColorPlaneSize || green.size() != kColorPlaneSize || blue.size() != kColorPlaneSize) {
        throw std::invalid_argument("docwriter: colour table planes have 256 entries");
    }
    // The table is stored plane by plane, 256 reds, then greens, then blues, 768 bytes in all, not
    // as triples.
    colorTable_ = red;
    colorTable_.insert(colorTable_.end(), green.begin(), green.end());
    colorTable_.insert(colorTable_.end(), blue.begin(), blue.end());
    return *this;
}

Document& Document::resolution(double value) {
    // 16.16 fixed point: 72 becomes 4718592 and 72.5 becomes 4751360.
    return resolutionFixed(static_cast<std::int32_t>(std::llround(value * 65536.0)));
}

Document& Document::resolutionFixed(std::int32_t value) {
    ByteSink data;
    for (int axis = 0; axis < 2; ++axis) {
        data.U32(static_cast<std::uint32_t>(value));
        data.U16(1);  // unit of the resolution
        data.U16(1);  // unit of the extent
    }
    // Appends a resource on each call, so setting the resolution twice leaves two of them in the
    // document.
    resource(kResolutionResource, data.Take());
    return *this;
}

Document& Document::guide(std::int32_t location, std::uint8_t direction) {
    guides_.emplace_back(location, direction);
    RefreshGuides();
    return *this;
}

Document& Document::guideCount(std::int32_t count) {
    guideCount_ = count;
    RefreshGuides();
    return *this;
}

Resource& Document::resource(std::uint16_t id, Bytes data) {
    Resource& added = resources_.emplace_back();
    added.id = id;
    added.data = std::move(data);
    return added;
}

Resource& Document::guidesBlock() {
    if (!guidesIndex_) {
        // The index is taken before resource() appends, so it is that of the new entry. The guides
        // keep the place in the resource list where they were first asked for.
        guidesIndex_ = resources_.size();
        resource(kGuidesResource, {});
    }
    return resources_[*guidesIndex_];
}

void Document::RefreshGuides() {
    ByteSink data;
    data.U32(1);  // version of the guide list
    data.Fill(8, 0);
    // A count set by the test replaces the number only; all guides are still written after it.
    data.U32(static_cast<std::uint32_t>(guideCount_.value_or(static_cast<std::int32_t>(guides_.size()))));
    for (const auto& [location, direction] : guides_) {
        data.U32(static_cast<std::uint32_t>(location));
        data.U8(direction);
    }
    // Rebuilds the data from scratch after each change, so guide() and guideCount() may be called
    // in either order. Data put into guidesBlock() by hand is lost at the next such call, while
    // its name or signature stays.
    guidesBlock().data = data.Take();
}

Document& Document::versionInfo(bool storesComposite, std::uint32_t version, std::u16string_view writer,
                                std::u16string_view reader, std::uint32_t fileVersion) {
    ByteSink data;
    data.U32(version);
    data.U8(storesComposite ? 1 : 0);
    data.Append(Utf16String(writer));
    data.Append(Utf16String(reader));
    data.U32(fileVersion);
    resource(kVersionInfoResource, data.Take());
    return *this;
}

Layer& Document::addLayer(Rect bounds) { return layers_.emplace_back(bounds); }

Layer& Document::addEmptyRecord(std::string name) {
    Layer& record = addLayer({}).name(std::move(name)).channel(Transparency, {});
    // Reads the mode as it is now, so mode() has to be called before layers are added. An RGB
    // document gets four channels without samples: transparency and 0 to 2.
    for (int c = 0; c < ColourChannels(mode_); ++c) record.channel(static_cast<std::int16_t>(c), {});
    return record;
}

Layer& Document::addGroupRecord(std::string name, std::uint32_t kind, std::optional<std::string_view> blendKey) {
    Layer& record = addEmptyRecord(std::move(name));
    // The blend mode goes into the record itself and into its section divider. A group end passes
    // none and keeps the record's own default.
    if (blendKey) record.blendMode(*blendKey);
    return record.sectionDivider(kind, blendKey);
}

Layer& Document::groupEnd() { return addGroupRecord("</Layer group>", GroupEnd, std::nullopt); }

Layer& Document::group(std::string name, std::string_view blendKey, std::uint32_t kind) {
    return addGroupRecord(std::move(name), kind, blendKey);
}

Layer& Document::adjustmentLayer(std::string name, std::vector<std::pair<std::string, Bytes>> blocks) {
    Layer& record = addEmptyRecord(std::move(name));
    for (auto& [key, data] : blocks) record.block(key, std::move(data));
    return record;
}

Document& Document::layerCount(std::int16_t value) {
    layerCount_ = value;
    return *this;
}

TaggedBlock& Document::taggedBlock(std::string_view key, Bytes data) {
    if (key.size() != 4) {
        throw std::invalid_argument("docwriter: a tagged block's key has four bytes");
    }
    TaggedBlock& added = taggedBlocks_.emplace_back();
    added.key = std::string(key);
    added.data = std::move(data);
    return added;
}

Document& Document::layersInBlock(std::string_view key) {
    taggedBlock(key, {});
    // Marks the block just added as the place for the layers. WriteTaggedBlocks then writes them
    // instead of the block's data, and the usual layer info stays without them.
    layerBlock_ = taggedBlocks_.size() - 1;
    return *this;
}

std::uint16_t Document::HeaderChannels() const {
    // The constructor's count is only a fallback: once there are composite planes their number is
    // used, unless channels() was called.
    if (channelsSet_ || composite.planes.empty()) {
        return channels_;
    }
    return static_cast<std::uint16_t>(composite.planes.size());
}

void Document::WriteHeader(ByteSink& sink) const {
    sink.Text(signature_);
    sink.U16(version_);
    sink.Append(reserved_.data(), reserved_.size());
    sink.U16(HeaderChannels());
    sink.U32(rows_);
    sink.U32(columns_);
    sink.U16(depth_);
    sink.U16(mode_);
}

void Document::WriteResources(ByteSink& sink, Layout& layout) const {
    WriteSection(sink, resources, layout.resourcesLength, layout.resources, [&] {
        for (const Resource& resource : resources_) {
            layout.resourceBlocks.push_back(sink.size());
            WriteResource(sink, resource);
        }
    });
}

void Document::WriteLayerSection(ByteSink& sink, Layout& layout) const {
    // Zero has no negative form, so the negated count could not be told from a plain one.
    if (negateLayerCount_ && !layerCount_ && layers_.empty()) {
        throw std::logic_error("docwriter: a negated layer count needs a layer");
    }
    // A count set by the test is enough to write layer info, even with no layers to follow it.
    const bool layersInInfo = !layerBlock_ && (!layers_.empty() || layerCount_);
    const bool hasBlocks = !taggedBlocks_.empty() || globalMaskInfo.Edited();
    // Tagged blocks and the global mask come after the layer info, so its length word must be
    // there, if only as 0, as soon as either is written. With none of them the whole section is
    // just its own zero length.
    const bool hasLayerInfo = layersInInfo || layerInfo.Edited() || hasBlocks;
    WriteSection(
        sink, layerSection, layout.layerSectionLength, layout.layerSection,
        [&] {
            if (!hasLayerInfo) {
                return;
            }
            std::size_t infoContent = 0;
            WriteSection(
                sink, layerInfo, layout.layerInfoLength, infoContent,
                [&] {
                    if (!layerBlock_) {
                        WriteLayers(sink, layout);
                    }
                },
                SectionLengthBytes());
            if (hasBlocks) {
                WriteTaggedBlocks(sink, layout);
            }
        },
        SectionLengthBytes());
}

void Document::WriteLayers(ByteSink& sink, Layout& layout) const {
    // The count is a signed 16-bit number, so 32767 layers is the limit. A count given by the test
    // lifts the check, as the real number is then not written.
    if (!layerCount_ && layers_.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
        throw std::length_error("docwriter: more layers than the layer count can say");
    }
    layout.layerCount = sink.size();
    const auto layers = static_cast<std::int16_t>(layers_.size());
    // Three layers with the negated count are stored as -3, which is FF FD.
    sink.U16(static_cast<std::uint16_t>(layerCount_.value_or(negateLayerCount_ ? -layers : layers)));
    layout.layers.resize(layers_.size());
    std::vector<std::vector<Bytes>> channelData;
    channelData.reserve(layers_.size());
    for (std::size_t k = 0; k < layers_.size(); ++k) {
        // Encoded up front because WriteRecord takes the layer's encoded channels, while the
        // channel bytes themselves may only follow after the last record.
        channelData.push_back(layers_[k].EncodeChannels(depth_, RowCountBytes(), layout.layers[k].channels));
    }
    for (std::size_t k = 0; k < layers_.size(); ++k) {
        layers_[k].WriteRecord(sink, channelData[k], SectionLengthBytes(), layout.layers[k]);
    }
    layout.layerChannelData = sink.size();
    for (std::size_t k = 0; k < layers_.size(); ++k) {
        layout.layers[k].channelData = sink.size();
        for (std::size_t i = 0; i < channelData[k].size(); ++i) {
            ChannelLayout& channel = layout.layers[k].channels[i];
            const std::size_t base = sink.size();
            // EncodeChannels counts offsets from the start of the channel's own data; adding the
            // base makes them document offsets. With base 1000, a row at 12 is found at 1012. The
            // base must be read before the channel is appended.
            channel.start += base;
            channel.table += base;
            channel.rows += base;
            channel.end += base;
            for (std::size_t& row : channel.row) {
                row += base;
            }
            sink.Append(channelData[k][i]);
        }
    }
}

void Document::WriteTaggedBlocks(ByteSink& sink, Layout& layout) const {
    std::size_t maskContent = 0;
    // Written before the first block even when empty, then as four zero bytes. Its length word
    // keeps four bytes in large documents too.
    WriteSection(sink, globalMaskInfo, layout.globalMaskInfo, maskContent, [] {});
    for (std::size_t i = 0; i < taggedBlocks_.size(); ++i) {
        const TaggedBlock& block = taggedBlocks_[i];
        // In a large document only the block holding the layers is signed "IMB8" by default. A
        // signature set by the test wins, and the width of the length word below follows from it.
        const std::string signature = block.signature.value_or(Large() && layerBlock_ == i ? "IMB8" : "IMBR");
        if (signature.size() != 4) {
            throw std::invalid_argument("docwriter: a tagged block's signature has four bytes");
        }
        // Large documents give blocks signed "IMB8" an 8-byte length.
        const std::size_t lengthBytes = Large() && signature == "IMB8" ? 8 : 4;
        layout.taggedBlocks.push_back(sink.size());
        sink.Text(signature);
        sink.Text(block.key);
        const std::size_t lengthAt = sink.size();
        sink.Fill(lengthBytes, 0);
        const std::size_t data = sink.size();
        if (layerBlock_ == i) {
            layout.layerBlockData = data;
            WriteLayers(sink, layout);
        } else {
            sink.Append(block.data);
        }
        const std::size_t length = sink.size() - data;
        // The length leaves out the padding, and the padding follows the real length rather than
        // lengthField: 5 bytes of data get three zeros.
        sink.Patch(lengthAt, block.lengthField.value_or(length), lengthBytes);
        sink.Fill((4 - length % 4) % 4, 0);
    }
}

void Document::WriteComposite(ByteSink& sink, Layout& layout) const {
    layout.composite = sink.size();
    // Given data stands for the whole part, compression word included; the planes are not encoded
    // and the layout keeps only the composite's start.
    if (composite.data) {
        sink.Append(*composite.data);
        return;
    }
    CheckEditedPlanes(composite.storedRows, composite.planes.size());
    CheckEditedPlanes(composite.counts, composite.planes.size());
    sink.U16(composite.compression);
    // All planes are encoded before any is written, because the row counts of every plane stand in
    // one table ahead of the first plane's rows.
    std::vector<EncodedRows> planes;
    planes.reserve(composite.planes.size());
    for (std::size_t i = 0; i < composite.planes.size(); ++i) {
        planes.push_back(EncodeRows(composite.planes[i], columns_, rows_, depth_, composite.compression, RowCountBytes(),
                                    EditsOfPlane(composite.storedRows, i), EditsOfPlane(composite.counts, i)));
    }
    layout.compositeTable = sink.size();
    layout.compositePlanes.resize(planes.size());
    for (std::size_t i = 0; i < planes.size(); ++i) {
        layout.compositePlanes[i].table = sink.size();
        for (std::uint32_t count : planes[i].counts) {
            sink.Unsigned(count, RowCountBytes());
        }
    }
    for (std::size_t i = 0; i < planes.size(); ++i) {
        ChannelLayout& plane = layout.compositePlanes[i];
        plane.start = sink.size();
        plane.rows = plane.start;
        for (std::size_t start : planes[i].rowStarts) {
            // Row starts are relative to their plane's encoded rows, so the plane's place in the
            // document is added.
            plane.row.push_back(plane.start + start);
        }
        sink.Append(planes[i].rows);
        plane.end = sink.size();
    }
}

Written Document::write() const {
    Written written;
    Layout& layout = written.layout;
    ByteSink sink;
    std::size_t samples = 0;
    for (const Plane& plane : composite.planes) {
        samples += plane.size();
    }
    // Only an estimate to save reallocations; the sink still grows when layers or resources need
    // more.
    sink.Reserve(samples * (depth_ > 8 ? 2 : 1) + 1024);
    WriteHeader(sink);
    WriteSection(sink, colorModeData, layout.colorModeLength, layout.colorModeData,
                 [&] { sink.Append(colorTable_); });
    WriteResources(sink, layout);
    WriteLayerSection(sink, layout);
    WriteComposite(sink, layout);
    // Read before Take(), which moves the bytes out of the sink.
    layout.end = sink.size();
    written.bytes = sink.Take();
    return written;
}

// These shortcuts fix the mode, depth and channel count of common documents. Layers, resources and
// composite planes are added by the caller.
Document Bitmap(std::uint32_t width, std::uint32_t height) { return Document(BitmapMode, 1, width, height, 1); }

Document Grey(std::uint32_t width, std::uint32_t height, std::uint16_t depth) {
    return Document(GreyMode, depth, width, height, 1);
}

// Sets no colour table; the caller adds the palette with colorTable().
Document Indexed(std::uint32_t width, std::uint32_t height) { return Document(IndexedMode, 8, width, height, 1); }

Document Rgb8(std::uint32_t width, std::uint32_t height) { return Document(RgbMode, 8, width, height, 3); }

Document Rgb16(std::uint32_t width, std::uint32_t height) { return Document(RgbMode, 16, width, height, 3); }

Document Cmyk8(std::uint32_t width, std::uint32_t height) { return Document(CmykMode, 8, width, height, 4); }

Document Duotone(std::uint32_t width, std::uint32_t height) { return Document(DuotoneMode, 8, width, height, 1); }

Document Lab(std::uint32_t width, std::uint32_t height, std::uint16_t depth) {
    return Document(LabMode, depth, width, height, 3);
}

}  // namespace docwriter
