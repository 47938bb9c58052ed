// Layer records, their mask data and supplementary data, and the encoding of their channels.
#include <limits>
#include <stdexcept>
#include <utility>

#include "tests/support/byte_sink.h"
#include "tests/support/document_writer.h"
#include "tests/support/image_data_writer.h"
#include "tests/support/zip_rows.h"

namespace docwriter {

namespace {

constexpr std::uint8_t kMaskRelative = 0x01;
constexpr std::uint8_t kMaskDisabled = 0x02;
constexpr std::uint8_t kMaskInverted = 0x04;
constexpr std::uint8_t kTransparencyProtected = 0x01;
constexpr std::uint8_t kHidden = 0x02;
// Rectangle, default colour and flags; the rest of the mask data is zeros.
constexpr std::uint32_t kMaskFieldBytes = 18;

std::uint8_t WithBit(std::uint8_t flags, std::uint8_t bit, bool on) {
    return static_cast<std::uint8_t>(on ? flags | bit : flags & ~bit);
}

std::string FourBytes(std::string_view text) {
    if (text.size() != 4) {
        throw std::invalid_argument("docwriter: signatures and keys have four bytes");
    }
    return std::string(text);
}

void WriteRect(ByteSink& sink, const Rect& rect) {
    sink.U32(static_cast<std::uint32_t>(rect.top));
    sink.U32(static_cast<std::uint32_t>(rect.left));
    sink.U32(static_cast<std::uint32_t>(rect.bottom));
    sink.U32(static_cast<std::uint32_t>(rect.right));
}

std::uint32_t Length32(std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("docwriter: a length does not fit 32 bits");
    }
    return static_cast<std::uint32_t>(length);
}

// One zlib stream of every row; there is no table and no row of its own to point at.
EncodedRows EncodeZipChannel(const Channel& channel, const Rect& area, std::uint16_t depth) {
    if (!channel.storedRows.empty() || !channel.counts.empty()) {
        throw std::invalid_argument("docwriter: the rows of a zip channel cannot be edited; give its data instead");
    }
    EncodedRows encoded;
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

Mask& Mask::flags(std::uint8_t raw) {
    flags_ = raw;
    return *this;
}

Mask& Mask::dataLength(std::uint32_t length) {
    dataLength_ = length;
    return *this;
}

Mask& Mask::lengthField(std::uint32_t value) {
    lengthField_ = value;
    return *this;
}

void Mask::Write(ByteSink& sink) const {
    sink.U32(lengthField_.value_or(dataLength_));
    ByteSink fields;
    WriteRect(fields, rect_);
    fields.U8(defaultColor_);
    fields.U8(flags_);
    Bytes bytes = fields.Take();
    if (dataLength_ < kMaskFieldBytes) {
        bytes.resize(dataLength_);
    }
    sink.Append(bytes);
    sink.Fill(dataLength_ - bytes.size(), 0);
}

Layer::Layer(Rect bounds) : bounds_(bounds) {}

Layer& Layer::channel(std::int16_t id, Plane plane, std::uint16_t compression) {
    addChannel(id, std::move(plane), compression);
    return *this;
}

Channel& Layer::addChannel(std::int16_t id, Plane plane, std::uint16_t compression) {
    Channel& added = channels_.emplace_back();
    added.id = id;
    added.plane = std::move(plane);
    added.compression = compression;
    return added;
}

Mask& Layer::userMask(Rect rect, Plane plane, std::uint16_t compression) {
    addChannel(UserMask, std::move(plane), compression);
    return maskData(rect);
}

Mask& Layer::maskData(Rect rect) { return mask_.emplace(rect); }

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
    layouts.assign(channels_.size(), ChannelLayout{});
    const Rect maskRect = mask_ ? mask_->rect() : Rect{};
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const Channel& channel = channels_[i];
        ChannelLayout& layout = layouts[i];
        if (channel.data) {
            encoded.push_back(*channel.data);
            layout.end = channel.data->size();
            continue;
        }
        const Rect& area = channel.id == UserMask ? maskRect : bounds_;
        const EncodedRows rows = channel.compression == Zip || channel.compression == ZipPredicted
                                     ? EncodeZipChannel(channel, area, depth)
                                     : EncodeRows(channel.plane, area.Width(), area.Height(), depth,
                                                  channel.compression, countBytes, channel.storedRows, channel.counts);
        ByteSink sink;
        sink.Reserve(2 + countBytes * rows.counts.size() + rows.rows.size());
        sink.U16(channel.compression);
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
    if (channels_.size() > std::numeric_limits<std::uint16_t>::max()) {
        throw std::length_error("docwriter: a layer has at most 65535 channel entries");
    }
    layout.record = sink.size();
    WriteRect(sink, bounds_);
    sink.U16(static_cast<std::uint16_t>(channels_.size()));
    layout.channelEntries = sink.size();
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        sink.U16(static_cast<std::uint16_t>(channels_[i].id));
        sink.Unsigned(channels_[i].lengthField.value_or(channelData[i].size()), lengthBytes);
    }
    layout.blendSignature = sink.size();
    sink.Append(reinterpret_cast<const std::uint8_t*>(blendSignature_.data()), 4);
    sink.Append(reinterpret_cast<const std::uint8_t*>(blendMode_.data()), 4);
    sink.U8(opacity_);
    sink.U8(clipping_);
    sink.U8(flags_);
    sink.U8(filler_);
    layout.supplementaryLength = sink.size();
    sink.U32(0);
    layout.supplementary = sink.size();
    WriteSupplementary(sink, layout);
    layout.recordEnd = sink.size();
    sink.Patch32(layout.supplementaryLength,
                 supplementaryLength_.value_or(Length32(layout.recordEnd - layout.supplementary)));
}

void Layer::WriteSupplementary(ByteSink& sink, LayerLayout& layout) const {
    if (supplementary_) {
        sink.Append(*supplementary_);
        return;
    }
    layout.maskData = sink.size();
    if (mask_) {
        mask_->Write(sink);
    } else {
        sink.U32(0);
    }
    layout.blendingRanges = sink.size();
    sink.U32(Length32(blendingRanges_.size()));
    sink.Append(blendingRanges_);
    layout.name = sink.size();
    sink.U8(nameLengthByte_.value_or(static_cast<std::uint8_t>(name_.size())));
    sink.Append(reinterpret_cast<const std::uint8_t*>(name_.data()), name_.size());
    sink.Fill((4 - (1 + name_.size()) % 4) % 4, 0);
    sink.Append(extraSupplementary_);
}

}  // namespace docwriter
