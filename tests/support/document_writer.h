// Builds layered raster documents in memory for tests, samples, benchmarks and fuzz seeds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/pack_bits.h"
#include "tests/support/plane.h"
#include "tests/support/zip_rows.h"

namespace docwriter {

class ByteSink;

// Compression words; layer channels also take Zip and ZipPredicted (zip_rows.h); any other value is
// written as given (rows stored raw, with a byte-count table).
inline constexpr std::uint16_t Raw = 0;
inline constexpr std::uint16_t Packed = 1;

// The header version whose layout is the large documents' (docwriter writes any other version with
// the first version's layout): 8-byte lengths of the layer-and-mask section, of the layer info and
// of channel data, 4-byte row counts, and 8-byte lengths of tagged blocks signed "IMB8".
inline constexpr std::uint16_t LargeVersion = 2;

// Colour modes of the header.
inline constexpr std::uint16_t BitmapMode = 0;
inline constexpr std::uint16_t GreyMode = 1;
inline constexpr std::uint16_t IndexedMode = 2;
inline constexpr std::uint16_t RgbMode = 3;
inline constexpr std::uint16_t CmykMode = 4;
inline constexpr std::uint16_t DuotoneMode = 8;
inline constexpr std::uint16_t LabMode = 9;

// Channel ids of layer channel entries besides the colour channels 0, 1, 2, ...
inline constexpr std::int16_t Transparency = -1;
inline constexpr std::int16_t UserMask = -2;
inline constexpr std::int16_t SecondMask = -3;

// Section kinds of a layer record's "Lgrp" block.
inline constexpr std::uint32_t OrdinaryLayer = 0;
inline constexpr std::uint32_t OpenGroup = 1;
inline constexpr std::uint32_t ClosedGroup = 2;
inline constexpr std::uint32_t GroupEnd = 3;

// A rectangle in the file's order; bottom and right are excluded.
struct Rect {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;

    // Negative extents count as 0.
    std::size_t Width() const;
    std::size_t Height() const;
};

// Changes to one length-prefixed section (or the layer info inside the layer-and-mask section).
struct Section {
    std::optional<std::uint64_t> length;  // length word written instead of the real one
    std::optional<Bytes> content;         // bytes written instead of the section's own content
    Bytes extra;                          // appended after the content, counted in the length
    std::optional<std::size_t> cut;       // keep only this many bytes of content + extra

    bool Edited() const;
};

// The stored data of one channel; rows are encoded from the plane by the compression word
// (0 raw rows without a table, 1 packed rows with a table, in a layer 2 and 3 one zlib stream
// without a table, any other value raw rows with a table).
struct Channel {
    std::int16_t id = 0;
    Plane plane;                            // height x width samples; a user mask has the mask's size
    std::uint16_t compression = Raw;
    std::map<std::size_t, Bytes> storedRows;       // row -> its stored bytes, verbatim
    std::map<std::size_t, std::uint32_t> counts;   // row -> byte-count entry instead of the stored size
    std::optional<Bytes> data;                     // the whole stored data (word, table, rows), verbatim
    std::optional<std::uint64_t> lengthField;      // data length in the record's entry instead of the real one
};

// The composite image: one compression word, one table for every row of every plane, then the rows
// plane after plane. Row edits are keyed by (plane, row).
struct Composite {
    std::vector<Plane> planes;  // rows x columns samples each
    std::uint16_t compression = Raw;
    std::map<std::pair<std::size_t, std::size_t>, Bytes> storedRows;
    std::map<std::pair<std::size_t, std::size_t>, std::uint32_t> counts;
    std::optional<Bytes> data;  // everything after the layer-and-mask section, verbatim
};

// One tagged block after the global mask info of the layer-and-mask section.
struct TaggedBlock {
    // Four bytes; by default "IMBR", and "IMB8" for the layers' block of a large document.
    std::optional<std::string> signature;
    std::string key;                           // four bytes
    Bytes data;                                // followed by zeros up to a multiple of four bytes
    std::optional<std::uint64_t> lengthField;  // data length written instead of data.size()
};

// One tagged block of a layer record, after its name; the next block follows it unpadded. An "IMB8"
// block has an 8-byte length.
struct RecordBlock {
    std::string signature = "IMBR";            // four bytes
    std::string key;                           // four bytes
    Bytes data;
    std::optional<std::uint64_t> lengthField;  // data length written instead of data.size()
};

// One image-resource block.
struct Resource {
    std::uint16_t id = 0;
    Bytes data;                            // followed by a pad byte when its size is odd
    std::string name;                      // up to 255 bytes; the name field is padded to an even length
    std::string signature = "IMBR";        // four bytes
    std::optional<std::uint32_t> sizeField;  // data size written instead of data.size()
};

// The mask data of a layer record. Its flags start clear: absolute position, enabled, not inverted.
// After the first rectangle, default colour and flags come the second part (when one is given)
// and the parameters (when one is given), then zeros up to 20 bytes.
class Mask {
public:
    explicit Mask(Rect rect);

    Mask& defaultColor(std::uint8_t value);
    Mask& relative(bool on = true);
    Mask& disabled(bool on = true);
    Mask& inverted(bool on = true);
    Mask& flags(std::uint8_t raw);
    // The second part: flags byte, default colour and rectangle; each call makes it present.
    Mask& secondFlags(std::uint8_t raw);
    Mask& secondDefaultColor(std::uint8_t value);
    Mask& secondRect(Rect rect);
    // Each parameter sets flags bit 4 and its bit of the parameter byte; they are written in the
    // order of the bits whatever the order of the calls.
    Mask& userDensity(std::uint8_t value);
    Mask& userFeather(double value);
    Mask& vectorDensity(std::uint8_t value);
    Mask& vectorFeather(double value);
    // Bytes of mask data written instead of its own (at least 20): below cuts the fields, above
    // adds zeros (36 without a second part: 18 zeros).
    Mask& dataLength(std::uint32_t length);
    // Mask data length word written instead of the real one.
    Mask& lengthField(std::uint32_t value);

    const Rect& rect() const { return rect_; }
    // The second rectangle, when the second part is present: the area of channel -3's plane, which
    // otherwise has the layer's size.
    const std::optional<Rect>& secondRectangle() const { return secondRect_; }

private:
    friend class Layer;
    void Write(ByteSink& sink) const;
    void WriteParameters(ByteSink& sink) const;
    void EnsureSecondPart();

    Rect rect_;
    std::uint8_t defaultColor_ = 0;
    std::uint8_t flags_ = 0;
    std::optional<Rect> secondRect_;
    std::uint8_t secondFlags_ = 0;
    std::uint8_t secondDefaultColor_ = 0;
    std::optional<std::uint8_t> userDensity_;
    std::optional<double> userFeather_;
    std::optional<std::uint8_t> vectorDensity_;
    std::optional<double> vectorFeather_;
    std::optional<std::uint32_t> dataLength_;
    std::optional<std::uint32_t> lengthField_;
};

// Offsets into the produced bytes of one channel's stored data. For a composite plane `start`
// is its first row and `table` its first byte-count entry.
struct ChannelLayout {
    std::size_t start = 0;  // compression word of a layer channel
    std::size_t table = 0;  // first byte-count entry (equals `rows` without a table)
    std::size_t rows = 0;   // first stored row
    std::vector<std::size_t> row;  // each stored row
    std::size_t end = 0;
};

struct LayerLayout {
    std::size_t record = 0;
    std::size_t channelEntries = 0;
    std::size_t blendSignature = 0;
    std::size_t supplementaryLength = 0;
    std::size_t supplementary = 0;
    std::size_t maskData = 0;        // its length word
    std::size_t blendingRanges = 0;  // its length word
    std::size_t name = 0;            // the name length byte
    std::vector<std::size_t> blocks;  // each tagged block's signature
    std::size_t recordEnd = 0;
    std::size_t channelData = 0;     // this layer's first channel
    std::vector<ChannelLayout> channels;
};

// Where everything landed. Offsets of parts that were not written are 0; offsets inside a cut
// part tell where the bytes were before the cut.
struct Layout {
    std::size_t colorModeLength = 0;
    std::size_t colorModeData = 0;
    std::size_t resourcesLength = 0;
    std::size_t resources = 0;
    std::vector<std::size_t> resourceBlocks;
    std::size_t layerSectionLength = 0;
    std::size_t layerSection = 0;
    std::size_t layerInfoLength = 0;
    std::size_t globalMaskInfo = 0;    // its length word
    std::vector<std::size_t> taggedBlocks;  // each block's signature
    std::size_t layerBlockData = 0;    // the first byte of the layers' block data
    // The layers, in the layer info or in their block.
    std::size_t layerCount = 0;
    std::vector<LayerLayout> layers;
    std::size_t layerChannelData = 0;  // after the last record
    std::size_t composite = 0;         // its compression word
    std::size_t compositeTable = 0;
    std::vector<ChannelLayout> compositePlanes;
    std::size_t end = 0;
};

// One layer record and its channel data. Defaults: blend "IMBR"/"norm", opacity 255, visible,
// no mask data, no blending ranges, empty name, no tagged blocks.
class Layer {
public:
    explicit Layer(Rect bounds);

    // Appends a channel entry whose plane has the layer's size (the mask's for id -2).
    Layer& channel(std::int16_t id, Plane plane, std::uint16_t compression = Raw);
    Channel& addChannel(std::int16_t id, Plane plane, std::uint16_t compression = Raw);
    // Mask data plus a channel entry -2 appended now; the plane has the mask rectangle's size.
    Mask& userMask(Rect rect, Plane plane, std::uint16_t compression = Raw);
    // Mask data without a channel entry.
    Mask& maskData(Rect rect);
    // A channel entry -3 appended now, whose plane has the second rectangle's size, and the mask
    // data's second part with that rectangle (mask data with an empty first rectangle if there is none).
    Mask& secondMask(Rect rect, Plane plane, std::uint16_t compression = Raw);

    Layer& blendSignature(std::string_view four);
    Layer& blendMode(std::string_view key);
    Layer& opacity(std::uint8_t value);
    Layer& clipping(std::uint8_t value);
    Layer& transparencyProtected(bool on = true);
    Layer& hidden(bool on = true);
    Layer& flags(std::uint8_t raw);
    Layer& filler(std::uint8_t value);
    // Raw blending-range bytes: entries of 4, or any length such as 42.
    Layer& blendingRanges(Bytes ranges);
    // Name field: length byte, name, zero padding to a multiple of 4.
    Layer& name(std::string text);
    Layer& nameLengthByte(std::uint8_t value);
    // Bytes after the name's padding and the blocks, counted in the supplementary data length.
    Layer& extraSupplementary(Bytes bytes);
    // Tagged blocks after the name, in the order added.
    Layer& block(std::string_view key, Bytes data);
    RecordBlock& addBlock(std::string_view key, Bytes data);
    // "Lgrp" (or the given key): the kind; with a blend key the divider's signature and key; then
    // the sub-kind, which needs the blend key.
    Layer& sectionDivider(std::uint32_t kind, std::optional<std::string_view> blendKey = {},
                          std::optional<std::uint32_t> subKind = {}, std::string_view key = "Lgrp");
    // "Lfil", "Lclb" and "Lkno": the byte and three zeros.
    Layer& fill(std::uint8_t value);
    Layer& clipsAsGroup(bool on);
    Layer& knockout(bool on = true);
    // "Lnam": the count of code units, the units, then `trailing` inside the block.
    Layer& unicodeName(std::u16string_view units, Bytes trailing = {});
    // Supplementary data (mask data, ranges, name, blocks, extra) replaced by these bytes.
    Layer& supplementary(Bytes bytes);
    Layer& supplementaryLength(std::uint32_t value);

    const Rect& bounds() const { return bounds_; }
    Channel& channelAt(std::size_t index) { return channels_.at(index); }
    const Channel& channelAt(std::size_t index) const { return channels_.at(index); }
    std::size_t channelCount() const { return channels_.size(); }

private:
    friend class Document;
    // Channel data first (its lengths go into the record), then the record; widths of row counts
    // and of channel data lengths as the document's version has them.
    std::vector<Bytes> EncodeChannels(std::uint16_t depth, std::size_t countBytes,
                                      std::vector<ChannelLayout>& layouts) const;
    void WriteRecord(ByteSink& sink, const std::vector<Bytes>& channelData, std::size_t lengthBytes,
                     LayerLayout& layout) const;
    void WriteSupplementary(ByteSink& sink, LayerLayout& layout) const;
    void WriteBlocks(ByteSink& sink, LayerLayout& layout) const;

    Rect bounds_;
    std::deque<Channel> channels_;
    std::optional<Mask> mask_;
    std::string blendSignature_ = "IMBR";
    std::string blendMode_ = "norm";
    std::uint8_t opacity_ = 255;
    std::uint8_t clipping_ = 0;
    std::uint8_t flags_ = 0;
    std::uint8_t filler_ = 0;
    Bytes blendingRanges_;
    std::string name_;
    std::optional<std::uint8_t> nameLengthByte_;
    std::deque<RecordBlock> blocks_;
    Bytes extraSupplementary_;
    std::optional<Bytes> supplementary_;
    std::optional<std::uint32_t> supplementaryLength_;
};

// The bytes and where each part of them lies.
struct Written {
    Bytes bytes;
    Layout layout;
};

// A whole document. Header defaults: "IMBD", version 1, reserved zeros; the channel field follows
// the composite planes when some are given and channels() was not called. version(LargeVersion)
// switches the whole layout to the large documents'.
class Document {
public:
    Document(std::uint16_t mode, std::uint16_t depth, std::uint32_t width, std::uint32_t height,
             std::uint16_t channels);

    Document& signature(std::string_view four);
    Document& version(std::uint16_t value);
    Document& reserved(std::array<std::uint8_t, 6> bytes);
    Document& channels(std::uint16_t value);
    Document& rows(std::uint32_t value);
    Document& columns(std::uint32_t value);
    Document& depth(std::uint16_t value);
    Document& mode(std::uint16_t value);

    // Colour-mode data: three planes of 256 (red, green, blue).
    Document& colorTable(const Bytes& red, const Bytes& green, const Bytes& blue);

    // Appends a resolution block (16.16 fixed point, rounded) in the order of the calls.
    Document& resolution(double value);
    Document& resolutionFixed(std::int32_t value);
    // The guides block is placed where the first guide() or guideCount() call puts it.
    Document& guide(std::int32_t location, std::uint8_t direction);
    Document& guideCount(std::int32_t count);
    Resource& resource(std::uint16_t id, Bytes data);
    // Appends resource 1057: its version, whether the document stores a composite of its own, the
    // names of the program that wrote it and of one that reads it, and a file version.
    Document& versionInfo(bool storesComposite, std::uint32_t version = 1,
                          std::u16string_view writer = u"Imbrel writer", std::u16string_view reader = u"Imbrel reader",
                          std::uint32_t fileVersion = 1);

    Layer& addLayer(Rect bounds);
    // A group as records read bottom to top hold it: groupEnd() below the group's layers is its end
    // marker ("Lgrp" kind 3); group() above them closes it and stands for it (kind 1, and the divider
    // and the record both carry the group's blend key). Both have no pixels: empty bounds, and a
    // transparency and colour channel of the document's colour mode without data. Opacity, fill,
    // masks, flags and clipping of the group are set on the record group() gives.
    Layer& groupEnd();
    Layer& group(std::string name, std::string_view blendKey = "pass", std::uint32_t kind = OpenGroup);
    // An adjustment layer as the editor stores one: no pixels (empty bounds, a transparency and colour
    // channel of the document's colour mode without data) and these blocks (key, data) after the name,
    // in order, unpadded. Its mask, opacity, blending and flags are set on the record it gives.
    Layer& adjustmentLayer(std::string name, std::vector<std::pair<std::string, Bytes>> blocks);
    Layer& layerAt(std::size_t index) { return layers_.at(index); }
    const Layer& layerAt(std::size_t index) const { return layers_.at(index); }
    // Layer count field instead of the number of layers (e.g. -3, -32768); writes the layer info
    // even without layers.
    Document& layerCount(std::int16_t value);
    // The layer count written negated, as the editor writes it when the composite's first channel
    // after its colours is its transparency; a count of no layers has no sign, so a layer is needed.
    // A layerCount() value is written as it is instead.
    Document& negateLayerCount(bool on = true);
    // The composite made from straight colour planes and an alpha plane at depth 8 or 16, as the
    // editor stores it: each colour matted with white, round(c * alpha + (1 - alpha)) on the
    // document's grid with halves to even, then the alpha; the layer count is negated.
    Document& mattedComposite(const std::vector<Plane>& colours, const Plane& alpha);

    // Appends a tagged block after the global mask info.
    TaggedBlock& taggedBlock(std::string_view key, Bytes data);
    TaggedBlock& taggedBlockAt(std::size_t index) { return taggedBlocks_.at(index); }
    // The layers (count, records, channel data) become the data of a tagged block of this key, after
    // the blocks appended so far; the layer info then holds none.
    Document& layersInBlock(std::string_view key);

    Section colorModeData;
    Section resources;
    Section layerSection;
    Section layerInfo;  // edits to it also write the layer info when there are no layers
    Section globalMaskInfo;  // written, empty unless edited, before tagged blocks or when edited
    Composite composite;

    Written write() const;
    Bytes bytes() const { return write().bytes; }

private:
    Resource& guidesBlock();
    // A record without pixels that lists the colour mode's channels, as groups and adjustments have.
    Layer& addEmptyRecord(std::string name);
    Layer& addGroupRecord(std::string name, std::uint32_t kind, std::optional<std::string_view> blendKey);
    void RefreshGuides();
    std::uint16_t HeaderChannels() const;
    void WriteHeader(ByteSink& sink) const;
    void WriteResources(ByteSink& sink, Layout& layout) const;
    void WriteLayerSection(ByteSink& sink, Layout& layout) const;
    void WriteLayers(ByteSink& sink, Layout& layout) const;
    void WriteTaggedBlocks(ByteSink& sink, Layout& layout) const;
    void WriteComposite(ByteSink& sink, Layout& layout) const;
    bool Large() const { return version_ == LargeVersion; }
    // Bytes of the layer-and-mask section's, the layer info's and channel data lengths.
    std::size_t SectionLengthBytes() const { return Large() ? 8 : 4; }
    // Bytes of one entry of a byte-count table.
    std::size_t RowCountBytes() const { return Large() ? 4 : 2; }

    std::string signature_ = "IMBD";
    std::uint16_t version_ = 1;
    std::array<std::uint8_t, 6> reserved_{};
    std::uint16_t channels_;
    bool channelsSet_ = false;
    std::uint32_t rows_;
    std::uint32_t columns_;
    std::uint16_t depth_;
    std::uint16_t mode_;
    Bytes colorTable_;
    std::deque<Resource> resources_;
    std::optional<std::size_t> guidesIndex_;
    std::vector<std::pair<std::int32_t, std::uint8_t>> guides_;
    std::optional<std::int32_t> guideCount_;
    std::deque<Layer> layers_;
    std::optional<std::int16_t> layerCount_;
    bool negateLayerCount_ = false;
    std::deque<TaggedBlock> taggedBlocks_;
    std::optional<std::size_t> layerBlock_;  // the tagged block that holds the layers
};

// Documents of the usual kinds; width is the number of columns, height of rows.
Document Bitmap(std::uint32_t width, std::uint32_t height);
Document Grey(std::uint32_t width, std::uint32_t height, std::uint16_t depth = 8);
Document Indexed(std::uint32_t width, std::uint32_t height);
Document Rgb8(std::uint32_t width, std::uint32_t height);
Document Rgb16(std::uint32_t width, std::uint32_t height);
Document Cmyk8(std::uint32_t width, std::uint32_t height);
Document Duotone(std::uint32_t width, std::uint32_t height);
// Channels L*, a*, b*, of 8 or 16 bits.
Document Lab(std::uint32_t width, std::uint32_t height, std::uint16_t depth = 8);

}  // namespace docwriter
