// Layer records, their mask data and supplementary data, and the encoding of their channels.
#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#include <utility>

#include "tests/support/byte_sink.h"
#include "tests/support/document_writer.h"
#include "tests/support/image_data_writer.h"
#include "tests/support/zip_rows.h"

namespace docwriter {

namespace {

// Collects the settings of layers and masks through chained setters and writes them out on
// request. EncodeChannels has to run before WriteRecord, which takes the channel lengths from the
// encoded bytes. WriteRecord then writes the fixed fields and calls WriteSupplementary for mask,
// ranges, name and blocks, and patches the length in afterwards. Both note positions in layout
// structs as they go. Optional overrides replace computed lengths or whole sections, so a record
// can be made to disagree with its own contents.
constexpr std::uint8_t kMaskRelative = 0x01;
constexpr std::uint8_t kMaskDisabled = 0x02;
constexpr std::uint8_t kMaskInverted = 0x04;
constexpr std::uint8_t kTransparencyProtected = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kMaskParameters = 0x10;
constexpr std::uint8_t kUserDensity = 0x01;
constexpr std::uint8_t kUserFeather = 0x02;
constexpr std::uint8_t kVectorDensity = 0x04;
constexpr std::uint8_t kVectorFeather = 0x08;
// Mask data shorter than its fields is padded with zeros to this length.
constexpr std::size_t kShortestMaskData = 20;

// The other bits stay as they are: 0x05 with bit 0x04 turned off gives 0x01.
std::uint8_t WithBit(std::uint8_t flags, std::uint8_t bit, bool on) {
    return static_cast<std::uint8_t>(on ? flags | bit : flags & ~bit);
}

std::string FourBytes(std::string_view text) {
    if (text.size() != 4) {
        throw std::invalid_argument("docwriter: signatures and keys have four bytes");
    }
    return std::string(text);
}

// The casts keep negative coordinates as two's complement, so -1 is stored as FF FF FF FF.
void WriteRect(ByteSink& sink, const Rect& rect) {
    sink.U32(static_cast<std::uint32_t>(rect.top));
    sink.U32(static_cast<std::uint32_t>(rect.left));
    sink.U32(static_cast<std::uint32_t>(rect.bottom));
    sink.U32(static_cast<std::uint32_t>(rect.right));
}

void WriteDouble(ByteSink& sink, double value) {
    // The high half goes first: 1.0 is written as 0x3FF00000, then 0.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    sink.U32(static_cast<std::uint32_t>(bits >> 32));
    sink.U32(static_cast<std::uint32_t>(bits));
}

// A byte, then three zeros, as the one-byte settings are stored.
Bytes PaddedByte(std::uint8_t value) { return {value, 0, 0, 0}; }

// Throws above 4294967295, where a plain cast would drop the high bits and store a wrong length.
std::uint32_t Length32(std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("docwriter: a length does not fit 32 bits");
    }
    return static_cast<std::uint32_t>(length);
}

// One zlib stream of every row; there is no table and no row of its own to point at.
EncodedRows EncodeZipChannel(const Channel& channel, const Rect& area, std::uint16_t depth) {
    // Tested before the empty plane below, so edits are refused even when there are no samples.
    if (!channel.storedRows.empty() || !channel.counts.empty()) {
        throw std::invalid_argument("docwriter: the rows of a zip channel cannot be edited; give its data instead");
    }
    EncodedRows encoded;
    // No samples means no stream at all, which leaves the channel with nothing but its compression
    // word.
    if (channel.plane.empty()) return encoded;
    if (channel.plane.size() != area.Width() * area.Height()) {
        throw std::invalid_argument("docwriter: plane size is not width x height");
    }
    encoded.rows = Deflate(
        RowsForZip(channel.plane, area.Width(), area.Height(), depth, channel.compression == ZipPredicted));
    return encoded;
}

}  // namespace

Mask::Mask(Rect rect) : rect_(rect) {}

Mask& Mask::defaultColor(std::uint8_t value) {
    defaultColor_ = value;
    return *this;
}

Mask& Mask::relative(bool on) {
    flags_ = WithBit(flags_, kMaskRelative, on);
    return *this;
}

Mask& Mask::disabled(bool on) {
    flags_ = WithBit(flags_, kMaskDisabled, on);
    return *this;
}

Mask& Mask::inverted(bool on) {
    flags_ = WithBit(flags_, kMaskInverted, on);
    return *this;
}

// Replaces the whole byte, including bits set by earlier calls. After userDensity, flags(0) clears
// the parameter bit, yet the density is still written.
Mask& Mask::flags(std::uint8_t raw) {
    flags_ = raw;
    return *this;
}

// The second part is written exactly when secondRect_ has a value, so setting only its flags or
// colour needs an empty rectangle. One that is already set is kept.
void Mask::EnsureSecondPart() {
    if (!secondRect_) secondRect_ = Rect{};
}

Mask& Mask::secondFlags(std::uint8_t raw) {
    EnsureSecondPart();
    secondFlags_ = raw;
    return *this;
}

Mask& Mask::secondDefaultColor(std::uint8_t value) {
    EnsureSecondPart();
    secondDefaultColor_ = value;
    return *this;
}

Mask& Mask::secondRect(Rect rect) {
    secondRect_ = rect;
    return *this;
}

Mask& Mask::userDensity(std::uint8_t value) {
    // This bit announces the parameters in the flags byte. WriteParameters goes by the optional
    // values and does not look at it.
    flags_ |= kMaskParameters;
    userDensity_ = value;
    return *this;
}

Mask& Mask::userFeather(double value) {
    flags_ |= kMaskParameters;
    userFeather_ = value;
    return *this;
}

Mask& Mask::vectorDensity(std::uint8_t value) {
    flags_ |= kMaskParameters;
    vectorDensity_ = value;
    return *this;
}

Mask& Mask::vectorFeather(double value) {
    flags_ |= kMaskParameters;
    vectorFeather_ = value;
    return *this;
}

Mask& Mask::dataLength(std::uint32_t length) {
    // Changes how many bytes are written, by cutting or padding them, whereas lengthField changes
    // only the number in front.
    dataLength_ = length;
    return *this;
}

Mask& Mask::lengthField(std::uint32_t value) {
    lengthField_ = value;
    return *this;
}

void Mask::WriteParameters(ByteSink& sink) const {
    // Without any parameter not even the byte of bits is written, so the mask data ends with its
    // rectangles and flags.
    if (!userDensity_ && !userFeather_ && !vectorDensity_ && !vectorFeather_) return;
    // The bits say which values follow, and the values keep the order of the bits. A user density
    // with a vector feather gives 0x09, one byte and eight bytes, 10 in all.
    sink.U8(static_cast<std::uint8_t>((userDensity_ ? kUserDensity : 0) | (userFeather_ ? kUserFeather : 0) |
                                      (vectorDensity_ ? kVectorDensity : 0) | (vectorFeather_ ? kVectorFeather : 0)));
    if (userDensity_) sink.U8(*userDensity_);
    if (userFeather_) WriteDouble(sink, *userFeather_);
    if (vectorDensity_) sink.U8(*vectorDensity_);
    if (vectorFeather_) WriteDouble(sink, *vectorFeather_);
}

void Mask::Write(ByteSink& sink) const {
    // The fields are gathered in a sink of their own because their length has to be written before
    // them.
    ByteSink fields;
    WriteRect(fields, rect_);
    fields.U8(defaultColor_);
    fields.U8(flags_);
    if (secondRect_) {
        fields.U8(secondFlags_);
        fields.U8(secondDefaultColor_);
        WriteRect(fields, *secondRect_);
    }
    WriteParameters(fields);
    Bytes bytes = fields.Take();
    // A plain mask has 16 + 1 + 1 = 18 bytes and grows to 20; with a second part it has 36 and
    // needs no padding.
    const std::size_t natural = std::max(bytes.size(), kShortestMaskData);
    const std::size_t length = dataLength_.value_or(static_cast<std::uint32_t>(natural));
    // Cuts the fields when dataLength_ is shorter than they are and adds zeros when it is longer.
    bytes.resize(length, 0);
    sink.U32(lengthField_.value_or(static_cast<std::uint32_t>(length)));
    sink.Append(bytes);
}

Layer::Layer(Rect bounds) : bounds_(bounds) {}

Layer& Layer::channel(std::int16_t id, Plane plane, std::uint16_t compression) {
    addChannel(id, std::move(plane), compression);
    return *this;
}

// The reference is to the entry inside the layer, so rows, counts or data set through it take
// effect when the channels are encoded.
Channel& Layer::addChannel(std::int16_t id, Plane plane, std::uint16_t compression) {
    Channel& added = channels_.emplace_back();
    added.id = id;
    added.plane = std::move(plane);
    added.compression = compression;
    return added;
}

// Adds the samples and the mask data together; the rectangle given here is also the area
// EncodeChannels measures the plane against.
Mask& Layer::userMask(Rect rect, Plane plane, std::uint16_t compression) {
    addChannel(UserMask, std::move(plane), compression);
    return maskData(rect);
}

// Builds a new mask in place of any earlier one. Calling this or userMask after secondMask
// therefore drops the second rectangle and all other mask settings.
Mask& Layer::maskData(Rect rect) { return mask_.emplace(rect); }

Mask& Layer::secondMask(Rect rect, Plane plane, std::uint16_t compression) {
    addChannel(SecondMask, std::move(plane), compression);
    // The second rectangle is stored inside the mask data, so a layer without a mask first gets
    // one with an empty rectangle. An existing mask keeps its settings.
    if (!mask_) mask_.emplace(Rect{});
    return mask_->secondRect(rect);
}

Layer& Layer::block(std::string_view key, Bytes data) {
    addBlock(key, std::move(data));
    return *this;
}

// Blocks are written in the order they were added, and a repeated key adds another block instead
// of replacing the first.
RecordBlock& Layer::addBlock(std::string_view key, Bytes data) {
    RecordBlock& added = blocks_.emplace_back();
    added.key = FourBytes(key);
    added.data = std::move(data);
    return added;
}

Layer& Layer::sectionDivider(std::uint32_t kind, std::optional<std::string_view> blendKey,
                             std::optional<std::uint32_t> subKind, std::string_view key) {
    // The sub-kind has no marker of its own and is known by its place after the blend key. The
    // data has 4 bytes with the kind alone, 12 with a blend key and 16 with both.
    if (subKind && !blendKey) {
        throw std::invalid_argument("docwriter: a divider's sub-kind follows its blend key");
    }
    ByteSink data;
    data.U32(kind);
    if (blendKey) {
        data.Text("IMBR");
        data.Text(FourBytes(*blendKey));
    }
    if (subKind) data.U32(*subKind);
    return block(key, data.Take());
}

Layer& Layer::fill(std::uint8_t value) { return block("Lfil", PaddedByte(value)); }

Layer& Layer::clipsAsGroup(bool on) { return block("Lclb", PaddedByte(on ? 1 : 0)); }

Layer& Layer::knockout(bool on) { return block("Lkno", PaddedByte(on ? 1 : 0)); }

// The trailing bytes become part of the block's data and are counted in its length.
Layer& Layer::unicodeName(std::u16string_view units, Bytes trailing) {
    Bytes data = Utf16String(units);
    data.insert(data.end(), trailing.begin(), trailing.end());
    return block("Lnam", std::move(data));
}

Layer& Layer::blendSignature(std::string_view four) {
    blendSignature_ = FourBytes(four);
    return *this;
}

Layer& Layer::blendMode(std::string_view key) {
    blendMode_ = FourBytes(key);
    return *this;
}

Layer& Layer::opacity(std::uint8_t value) {
    opacity_ = value;
    return *this;
}

Layer& Layer::clipping(std::uint8_t value) {
    clipping_ = value;
    return *this;
}

Layer& Layer::transparencyProtected(bool on) {
    flags_ = WithBit(flags_, kTransparencyProtected, on);
    return *this;
}

Layer& Layer::hidden(bool on) {
    flags_ = WithBit(flags_, kHidden, on);
    return *this;
}

// Overwrites what transparencyProtected and hidden have set; calls to them afterwards change
// single bits of this value.
Layer& Layer::flags(std::uint8_t raw) {
    flags_ = raw;
    return *this;
}

Layer& Layer::filler(std::uint8_t value) {
    filler_ = value;
    return *this;
}

Layer& Layer::blendingRanges(Bytes ranges) {
    blendingRanges_ = std::move(ranges);
    return *this;
}

Layer& Layer::name(std::string text) {
    // The length is stored in one byte, so this limit is what keeps the cast in WriteSupplementary
    // exact.
    if (text.size() > std::numeric_limits<std::uint8_t>::max()) {
        throw std::invalid_argument("docwriter: a layer name has at most 255 bytes");
    }
    name_ = std::move(text);
    return *this;
}

Layer& Layer::nameLengthByte(std::uint8_t value) {
    nameLengthByte_ = value;
    return *this;
}

Layer& Layer::extraSupplementary(Bytes bytes) {
    extraSupplementary_ = std::move(bytes);
    return *this;
}

// Stands in for the entire section: mask, blending ranges, name, blocks and extra bytes are then
// not written.
Layer& Layer::supplementary(Bytes bytes) {
    supplementary_ = std::move(bytes);
    return *this;
}

Layer& Layer::supplementaryLength(std::uint32_t value) {
    supplementaryLength_ = value;
    return *this;
}

std::vector<Bytes> Layer::EncodeChannels(std::uint16_t depth, std::size_t countBytes,
                                         std::vector<ChannelLayout>& layouts) const {
    std::vector<Bytes> encoded;
    encoded.reserve(channels_.size());
    // Old contents are discarded, and each layout has the index of its channel.
    layouts.assign(channels_.size(), ChannelLayout{});
    // Without mask data the area is empty, so a user mask channel that has samples fails the size
    // check.
    const Rect maskRect = mask_ ? mask_->rect() : Rect{};
    // A second mask without a rectangle of its own is measured against the layer's bounds.
    const Rect secondRect = mask_ && mask_->secondRectangle() ? *mask_->secondRectangle() : bounds_;
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const Channel& channel = channels_[i];
        ChannelLayout& layout = layouts[i];
        // Given data is the complete channel, so no compression word is put in front of it. Of its
        // layout only the end is set.
        if (channel.data) {
            encoded.push_back(*channel.data);
            layout.end = channel.data->size();
            continue;
        }
        const Rect& area = channel.id == UserMask ? maskRect : channel.id == SecondMask ? secondRect : bounds_;
        // Both zip words bypass EncodeRows, which would write their rows raw with a table of
        // counts.
        const EncodedRows rows = channel.compression == Zip || channel.compression == ZipPredicted
                                     ? EncodeZipChannel(channel, area, depth)
                                     : EncodeRows(channel.plane, area.Width(), area.Height(), depth,
                                                  channel.compression, countBytes, channel.storedRows, channel.counts);
        ByteSink sink;
        sink.Reserve(2 + countBytes * rows.counts.size() + rows.rows.size());
        sink.U16(channel.compression);
        // Positions count from the start of this channel's bytes. Three rows with 2-byte counts
        // put the table at 2 and the rows at 8, so a row starting at 5 within them is noted as 13.
        // Without counts, table and rows are at the same position.
        layout.table = sink.size();
        for (std::uint32_t count : rows.counts) {
            sink.Unsigned(count, countBytes);
        }
        layout.rows = sink.size();
        for (std::size_t start : rows.rowStarts) {
            layout.row.push_back(layout.rows + start);
        }
        sink.Append(rows.rows);
        layout.end = sink.size();
        encoded.push_back(sink.Take());
    }
    return encoded;
}

void Layer::WriteRecord(ByteSink& sink, const std::vector<Bytes>& channelData, std::size_t lengthBytes,
                        LayerLayout& layout) const {
    // The number of channels is stored in 16 bits, and a larger one would wrap in the cast below.
    if (channels_.size() > std::numeric_limits<std::uint16_t>::max()) {
        throw std::length_error("docwriter: a layer has at most 65535 channel entries");
    }
    // Unlike the channel positions, those of the record count from the start of the whole sink.
    layout.record = sink.size();
    WriteRect(sink, bounds_);
    sink.U16(static_cast<std::uint16_t>(channels_.size()));
    layout.channelEntries = sink.size();
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        sink.U16(static_cast<std::uint16_t>(channels_[i].id));
        // channelData needs an entry for every channel, in the same order. Its size includes the
        // compression word and any table.
        sink.Unsigned(channels_[i].lengthField.value_or(channelData[i].size()), lengthBytes);
    }
    layout.blendSignature = sink.size();
    sink.Text(blendSignature_);
    sink.Text(blendMode_);
    sink.U8(opacity_);
    sink.U8(clipping_);
    sink.U8(flags_);
    sink.U8(filler_);
    layout.supplementaryLength = sink.size();
    // Holds the place of the length, which is known only after the section has been written.
    sink.U32(0);
    layout.supplementary = sink.size();
    WriteSupplementary(sink, layout);
    layout.recordEnd = sink.size();
    // The length leaves out its own four bytes, since the section's start was noted after them.
    // The real length is computed even when an override is set, so one beyond 32 bits throws
    // either way.
    sink.Patch32(layout.supplementaryLength,
                 supplementaryLength_.value_or(Length32(layout.recordEnd - layout.supplementary)));
}

void Layer::WriteSupplementary(ByteSink& sink, LayerLayout& layout) const {
    // Returning here leaves the positions of mask, ranges, name and blocks in the layout
    // untouched.
    if (supplementary_) {
        sink.Append(*supplementary_);
        return;
    }
    layout.maskData = sink.size();
    if (mask_) {
        mask_->Write(sink);
    } else {
        // A layer without a mask still has the length field, with zero and no data after it.
        sink.U32(0);
    }
    layout.blendingRanges = sink.size();
    sink.U32(Length32(blendingRanges_.size()));
    sink.Append(blendingRanges_);
    layout.name = sink.size();
    // An override changes only this byte; the text and its padding still follow the real size of
    // the name.
    sink.U8(nameLengthByte_.value_or(static_cast<std::uint8_t>(name_.size())));
    sink.Text(name_);
    // Length byte, name and padding together fill a multiple of four: a name of 5 bytes gets 2
    // zeros, an empty one 3. The outer remainder turns 4 into 0 for a name of 3.
    sink.Fill((4 - (1 + name_.size()) % 4) % 4, 0);
    WriteBlocks(sink, layout);
    sink.Append(extraSupplementary_);
}

void Layer::WriteBlocks(ByteSink& sink, LayerLayout& layout) const {
    for (const RecordBlock& block : blocks_) {
        layout.blocks.push_back(sink.size());
        // Checked at this point because addBlock does not set the signature and a caller can
        // change it through the reference it returns.
        sink.Text(FourBytes(block.signature));
        sink.Text(block.key);
        const std::uint64_t length = block.lengthField.value_or(block.data.size());
        // This signature has a 64-bit length, written as two halves with the high one first, so 10
        // bytes of data give 0 and then 10. Other signatures have only the low half, and a longer
        // length throws.
        if (block.signature == "IMB8") {
            sink.U32(static_cast<std::uint32_t>(length >> 32));
        } else if (length > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("docwriter: an IMBR block's length has 32 bits");
        }
        sink.U32(static_cast<std::uint32_t>(length));
        sink.Append(block.data);
    }
}

}  // namespace docwriter
