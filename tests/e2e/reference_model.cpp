// The reference for end-to-end imports: each delivered sample worked out pixel by pixel from the
// planes, without any of the plug-in's code.
#include "tests/e2e/reference_model.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "host/zel_media_services.h"
#include "tests/support/lab_colour.h"
#include "tests/support/light_levels.h"

namespace e2e {
namespace {

using docwriter::Bytes;

constexpr std::int16_t kTransparency = -1;
constexpr std::int16_t kUserMask = -2;

bool Wide(const Delivered& delivered) { return delivered.kind == kPixelKindRGB16; }

std::uint32_t Full(const Delivered& delivered) { return Wide(delivered) ? 65535u : 255u; }

// Samples the colour of a delivered pixel takes; further samples follow, the last one is alpha.
std::int32_t ColorSamples(std::int32_t kind) {
    switch (kind) {
        case kPixelKindRGB:
        case kPixelKindRGBA:
        case kPixelKindRGB16:
            return 3;
        case kPixelKindCMYK:
            return 4;
        default:
            return 1;
    }
}

bool IndexMode(std::uint16_t mode) {
    return mode == docwriter::GreyMode || mode == docwriter::IndexedMode || mode == docwriter::DuotoneMode;
}

bool RgbKind(std::int32_t kind) { return kind == kPixelKindRGB || kind == kPixelKindRGBA; }

// a * b / full rounded to the nearest whole number, halves upward.
std::uint32_t Product(std::uint32_t a, std::uint32_t b, std::uint32_t full) {
    return static_cast<std::uint32_t>((2 * std::uint64_t{a} * b + full) / (2 * std::uint64_t{full}));
}

// Sample i of a channel at the delivered sample size: 16-bit samples give their high byte in 8-bit
// pixels, samples of fewer bits are amounts spanning 0..255 (at depth 1 a set bit is none, as it
// is black in the table), light levels bytes (a colour's through the sRGB curve).
std::uint32_t Level(const Source& source, const Delivered& delivered, const SourceChannel& channel, std::size_t i,
                    bool colour) {
    if (source.depth == 32) return docwriter::LevelByte(channel.levels.at(i), colour);
    const std::uint32_t stored = channel.samples.at(i);
    if (Wide(delivered)) return stored;
    if (source.depth == 16) return stored >> 8;
    if (source.depth == 1) return stored != 0 ? 0 : 255;
    if (source.depth < 8) {
        const std::uint32_t largest = (1u << source.depth) - 1;
        return (stored * 255 + largest / 2) / largest;
    }
    return stored;
}

// The colour-table index sample i stands for: at depth 1 a set bit is black, entry 0.
std::uint32_t IndexOf(const Source& source, const SourceChannel& channel, std::size_t i) {
    if (source.depth == 32) return docwriter::LevelByte(channel.levels.at(i), true);
    const std::uint32_t stored = channel.samples.at(i);
    if (source.depth == 1) return stored != 0 ? 0 : 1;
    return source.depth == 16 ? stored >> 8 : stored;
}

std::size_t SampleCount(const SourceChannel& channel) {
    return channel.levels.empty() ? channel.samples.size() : channel.levels.size();
}

std::int32_t RampLength(std::uint16_t depth) { return depth >= 8 ? 256 : 1 << depth; }

ColorEntry16 TableEntry(const Source& source, std::int32_t j) {
    if (source.mode == docwriter::IndexedMode) {
        const auto& t = source.colorTable;
        return {static_cast<std::uint16_t>(t[0].at(j) * 257), static_cast<std::uint16_t>(t[1].at(j) * 257),
                static_cast<std::uint16_t>(t[2].at(j) * 257)};
    }
    if (source.mode == docwriter::BitmapMode) {
        const std::uint16_t level = j == 0 ? 0 : 65535;
        return {level, level, level};
    }
    const std::int32_t n = RampLength(source.depth);
    const auto grey = static_cast<std::uint16_t>(std::min(j, n - 1) * 65535 / (n - 1));
    return {grey, grey, grey};
}

// The delivered image under construction.
class Pixels {
public:
    Pixels(const Source& source, const Delivered& delivered)
        : columns_(source.bounds.Width()),
          sampleBytes_(Wide(delivered) ? 2 : 1),
          step_(static_cast<std::size_t>(delivered.samples) * sampleBytes_),
          bytes_(source.bounds.Height() * columns_ * step_, 0) {}

    std::uint32_t Get(std::size_t row, std::size_t column, std::int32_t sample) const {
        const std::size_t at = Offset(row, column, sample);
        return sampleBytes_ == 2 ? bytes_[at] | bytes_[at + 1] << 8 : bytes_[at];
    }
    // 16-bit samples are delivered in little-endian order.
    void Put(std::size_t row, std::size_t column, std::int32_t sample, std::uint32_t value) {
        const std::size_t at = Offset(row, column, sample);
        bytes_[at] = static_cast<std::uint8_t>(value);
        if (sampleBytes_ == 2) bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    Bytes Take() { return std::move(bytes_); }

private:
    std::size_t Offset(std::size_t row, std::size_t column, std::int32_t sample) const {
        return (row * columns_ + column) * step_ + static_cast<std::size_t>(sample) * sampleBytes_;
    }

    std::size_t columns_;
    std::size_t sampleBytes_;
    std::size_t step_;
    Bytes bytes_;
};

Bytes BitmapRows(const Source& source) {
    const std::size_t width = source.bounds.Width();
    const std::size_t rowBytes = (width + 7) / 8;
    Bytes rows(source.bounds.Height() * rowBytes, 0);
    for (const SourceChannel& channel : source.channels) {
        if (channel.id != 0) continue;
        for (std::size_t i = 0; i < channel.samples.size(); ++i) {
            const std::size_t row = i / width;
            const std::size_t column = i % width;
            if (channel.samples[i] == 0) continue;
            rows[row * rowBytes + column / 8] |= static_cast<std::uint8_t>(0x80 >> column % 8);
        }
    }
    return rows;
}

// The channel whose entry has `id`, or none.
const SourceChannel* ChannelWithId(const Source& source, std::int16_t id) {
    for (const SourceChannel& channel : source.channels) {
        if (channel.id == id) return &channel;
    }
    return nullptr;
}

// Red, green and blue of CMYK: what is left of white after the ink of the colour and the black.
// An ink the source does not store is not there.
void PlaceCmykAsRgb(const Source& source, const Delivered& delivered, Pixels& pixels) {
    auto ink = [&](const SourceChannel* channel, std::size_t i) {
        return channel == nullptr ? 0 : 255 - static_cast<std::int32_t>(Level(source, delivered, *channel, i, true));
    };
    const SourceChannel* black = ChannelWithId(source, 3);
    const std::size_t width = source.bounds.Width();
    for (std::int16_t c = 0; c < 3; ++c) {
        const SourceChannel* colour = ChannelWithId(source, c);
        for (std::size_t i = 0; i < source.bounds.Height() * width; ++i) {
            const std::int32_t left = 255 - ink(colour, i) - ink(black, i);
            pixels.Put(i / width, i % width, c, static_cast<std::uint32_t>(std::max(0, left)));
        }
    }
}

// Red, green and blue of Lab: the colour of each pixel's three stored values, which 16-bit samples
// give whole. A channel the source does not store counts as stored 0.
void PlaceLabAsRgb(const Source& source, Pixels& pixels) {
    const SourceChannel* channels[3] = {ChannelWithId(source, 0), ChannelWithId(source, 1), ChannelWithId(source, 2)};
    const std::size_t width = source.bounds.Width();
    for (std::size_t i = 0; i < source.bounds.Height() * width; ++i) {
        std::uint32_t stored[3] = {};
        for (int c = 0; c < 3; ++c) stored[c] = channels[c] != nullptr ? channels[c]->samples.at(i) : 0;
        const auto rgb = docwriter::LabToSrgbBytes(docwriter::StoredLab(stored[0], stored[1], stored[2], source.depth));
        for (std::int32_t c = 0; c < 3; ++c) pixels.Put(i / width, i % width, c, rgb[c]);
    }
}

// A colour channel, or a further channel of the document beyond its colours.
void PlaceColorChannel(const Source& source, const Delivered& delivered, const SourceChannel& channel,
                       Pixels& pixels) {
    const std::size_t width = source.bounds.Width();
    const bool fromTable = IndexMode(source.mode) && RgbKind(delivered.kind);
    const bool fromBitmap = source.mode == docwriter::BitmapMode && RgbKind(delivered.kind);
    const bool fromCmyk = source.mode == docwriter::CmykMode && RgbKind(delivered.kind);
    // Where the document's colours end and the delivered pixel's colours end.
    const std::int32_t documentColors = source.mode == docwriter::RgbMode || source.mode == docwriter::LabMode ? 3
                                        : source.mode == docwriter::CmykMode                                  ? 4
                                                                                                              : 1;
    const std::int32_t deliveredColors = ColorSamples(delivered.kind);
    if (fromCmyk && channel.id < 4) return;  // placed by PlaceCmykAsRgb
    if (source.mode == docwriter::LabMode && channel.id < 3) return;  // placed by PlaceLabAsRgb
    for (std::size_t i = 0; i < SampleCount(channel); ++i) {
        const std::size_t row = i / width;
        const std::size_t column = i % width;
        if ((fromTable || fromBitmap) && channel.id == 0) {
            const ColorEntry16 entry = TableEntry(source, static_cast<std::int32_t>(IndexOf(source, channel, i)));
            for (std::int32_t c = 0; c < 3; ++c) pixels.Put(row, column, c, entry[c] >> 8);
            continue;
        }
        if ((source.mode == docwriter::BitmapMode || IndexMode(source.mode)) && channel.id == 0) {
            pixels.Put(row, column, 0, IndexOf(source, channel, i));
            continue;
        }
        const std::int32_t sample =
            channel.id < documentColors ? channel.id : channel.id - documentColors + deliveredColors;
        if (sample >= delivered.samples) continue;
        std::uint32_t value = Level(source, delivered, channel, i, channel.id < documentColors);
        // Delivered CMYK holds ink amounts, the inverse of what is stored.
        if (source.mode == docwriter::CmykMode && !fromCmyk) value = Full(delivered) - value;
        pixels.Put(row, column, sample, value);
    }
}

// The mask's value at a layer pixel, at the delivered sample size: its sample inside its rectangle,
// the default colour (a byte at any depth) outside.
std::uint32_t MaskValue(const Source& source, const Delivered& delivered, const SourceChannel& channel, std::size_t row,
                        std::size_t column) {
    const SourceMask& mask = *source.mask;
    const std::int64_t dy = mask.relative ? source.bounds.top : 0;
    const std::int64_t dx = mask.relative ? source.bounds.left : 0;
    const std::int64_t top = mask.rect.top + dy;
    const std::int64_t left = mask.rect.left + dx;
    const std::int64_t height = std::max<std::int64_t>(0, mask.rect.bottom + dy - top);
    const std::int64_t width = std::max<std::int64_t>(0, mask.rect.right + dx - left);
    const std::int64_t y = source.bounds.top + static_cast<std::int64_t>(row);
    const std::int64_t x = source.bounds.left + static_cast<std::int64_t>(column);
    if (y >= top && y < top + height && x >= left && x < left + width) {
        return Level(source, delivered, channel, static_cast<std::size_t>((y - top) * width + (x - left)), false);
    }
    return Wide(delivered) ? mask.defaultColor * 257u : mask.defaultColor;
}

// Transparency and user mask: the first replaces the alpha sample, a later one scales it.
void PlaceAlphaChannel(const Source& source, const Delivered& delivered, const SourceChannel& channel, bool first,
                       Pixels& pixels) {
    if (delivered.samples <= ColorSamples(delivered.kind)) return;  // no alpha sample to go to
    const bool mask = channel.id == kUserMask;
    const std::uint32_t full = Full(delivered);
    const std::int32_t alpha = delivered.samples - 1;
    const std::size_t width = source.bounds.Width();
    for (std::size_t row = 0; row < source.bounds.Height(); ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            std::uint32_t value = mask ? MaskValue(source, delivered, channel, row, column)
                                       : Level(source, delivered, channel, row * width + column, false);
            // Delivered CMYK keeps every channel inverted; RGB made from CMYK gets alpha as stored.
            if (source.mode == docwriter::CmykMode && delivered.kind == kPixelKindCMYK) value = full - value;
            if (mask && source.mask->inverted) value = full - value;
            pixels.Put(row, column, alpha, first ? value : Product(pixels.Get(row, column, alpha), value, full));
        }
    }
}

// floor(n / d) for a positive d.
std::int64_t FloorDivision(std::int64_t n, std::int64_t d) {
    const std::int64_t quotient = n / d;
    return n % d != 0 && n < 0 ? quotient - 1 : quotient;
}

// The colour channels of a matted composite whose transparency the delivered pixel carries, made
// straight again: c becomes min(M, max(0, floor(((c + a - M) M + floor(a / 2)) / a))) under an alpha
// a strictly between none and full, at the document's depth. None when nothing changes.
std::optional<Source> Straightened(const Source& source, const Delivered& delivered) {
    if (!source.matted || (source.depth != 8 && source.depth != 16)) return std::nullopt;
    const std::int16_t colours = source.mode == docwriter::GreyMode  ? 1
                                 : source.mode == docwriter::RgbMode ? 3
                                                                     : 0;
    const SourceChannel* alpha = ChannelWithId(source, colours);
    // The transparency lands just after the delivered colours, when the pixel has room for it.
    if (colours == 0 || alpha == nullptr || ColorSamples(delivered.kind) >= delivered.samples) return std::nullopt;
    const std::int64_t top = source.depth == 16 ? 65535 : 255;
    Source straight = source;
    straight.matted = false;
    for (SourceChannel& channel : straight.channels) {
        if (channel.id < 0 || channel.id >= colours) continue;
        for (std::size_t i = 0; i < channel.samples.size(); ++i) {
            const std::int64_t c = channel.samples[i];
            const std::int64_t a = alpha->samples.at(i);
            if (a == 0 || a == top) continue;
            const std::int64_t value = FloorDivision((c + a - top) * top + a / 2, a);
            channel.samples[i] = static_cast<std::uint16_t>(std::min(top, std::max<std::int64_t>(0, value)));
        }
    }
    return straight;
}

}  // namespace

std::int32_t ExpectedBitsPerSample(const Delivered& delivered) {
    if (delivered.kind == kPixelKindBitmap) return 1;
    return Wide(delivered) ? 16 : 8;
}

std::int32_t ExpectedRowBytes(const Source& source, const Delivered& delivered) {
    const auto columns = static_cast<std::int32_t>(source.bounds.Width());
    if (delivered.kind == kPixelKindBitmap) return (columns + 7) / 8;
    return columns * delivered.samples * (Wide(delivered) ? 2 : 1);
}

std::optional<ExpectedTable> ExpectedColorTable(const Source& source, const Delivered& delivered) {
    if (delivered.kind != kPixelKindIndexed && delivered.kind != kPixelKindIndexedAlpha) return std::nullopt;
    ExpectedTable table;
    table.count = source.mode == docwriter::BitmapMode  ? 2
                  : source.mode == docwriter::IndexedMode ? 256
                                                          : RampLength(source.depth);
    for (std::int32_t j = 0; j < 256; ++j) table.entries[j] = TableEntry(source, j);
    return table;
}

Bytes ExpectedPixels(const Source& source, const Delivered& delivered) {
    if (delivered.kind == kPixelKindBitmap) return BitmapRows(source);
    if (const std::optional<Source> straight = Straightened(source, delivered)) {
        return ExpectedPixels(*straight, delivered);
    }
    Pixels pixels(source, delivered);
    // Samples no channel reaches: no colour, opaque.
    if (delivered.samples > ColorSamples(delivered.kind)) {
        for (std::size_t row = 0; row < source.bounds.Height(); ++row) {
            for (std::size_t column = 0; column < source.bounds.Width(); ++column) {
                pixels.Put(row, column, delivered.samples - 1, Full(delivered));
            }
        }
    }
    if (source.mode == docwriter::CmykMode && RgbKind(delivered.kind)) PlaceCmykAsRgb(source, delivered, pixels);
    if (source.mode == docwriter::LabMode) PlaceLabAsRgb(source, pixels);
    bool firstAlpha = true;
    for (const SourceChannel& channel : source.channels) {
        if (channel.id >= 0) {
            PlaceColorChannel(source, delivered, channel, pixels);
        } else if (channel.id == kTransparency || (channel.id == kUserMask && source.mask && !source.mask->disabled)) {
            PlaceAlphaChannel(source, delivered, channel, firstAlpha, pixels);
            firstAlpha = false;
        }
    }
    return pixels.Take();
}

}  // namespace e2e
