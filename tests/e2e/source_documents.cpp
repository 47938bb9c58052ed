// Patterned sources and the writer's documents that hold them.
#include "tests/e2e/source_documents.h"

#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

namespace e2e {
namespace {

using docwriter::Bytes;
using docwriter::Plane;
using docwriter::Rect;

// Makes repeatable test images from a seed and stores them in documents through docwriter.
// CompositeSource and LayerSource fill a Source with channels from Patterned. The document
// functions pass those channels to the writer through PlaneOf, so a test can check what it imports
// against the Source it began with. NegatedCountDocument extends CompositeDocument, and
// MattedComposite extends that in turn and reads the written planes back. Nothing is kept between
// calls, so equal arguments give equal samples.
constexpr std::uint32_t kDocumentColumns = 16;
// Fixed whatever the layer's bounds are. Layers may reach far outside it, as the worker-thread
// tests do with 1000 rows by 900 columns.
constexpr std::uint32_t kDocumentRows = 12;

// The result also serves as the index of the first channel after the colours, which WithAlphaEdges
// and MattedComposite take as the alpha. Modes not named here count as one colour channel.
std::int16_t DocumentColors(std::uint16_t mode) {
    if (mode == docwriter::RgbMode || mode == docwriter::LabMode) return 3;
    if (mode == docwriter::CmykMode) return 4;
    return 1;
}

// A table whose three components differ everywhere, so a swapped or shifted lookup shows.
std::array<Bytes, 3> TestColorTable() {
    std::array<Bytes, 3> table{Bytes(256), Bytes(256), Bytes(256)};
    for (int j = 0; j < 256; ++j) {
        table[0][j] = static_cast<std::uint8_t>(j);
        table[1][j] = static_cast<std::uint8_t>(255 - j);
        // The cast keeps the low eight bits: j = 7 gives 270, stored as 14. Since 37 is odd, the
        // 256 entries are all different.
        table[2][j] = static_cast<std::uint8_t>(j * 37 + 11);
    }
    return table;
}

// The colour-mode data: an indexed document's table; a duotone document's own data, which the
// pixels do not depend on.
void AddColorModeData(const Source& source, docwriter::Document& doc) {
    // Other modes add nothing here.
    if (source.mode == docwriter::IndexedMode) {
        doc.colorTable(source.colorTable[0], source.colorTable[1], source.colorTable[2]);
    } else if (source.mode == docwriter::DuotoneMode) {
        Bytes data(26);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0xC3 ^ i);
        doc.colorModeData.content = data;
    }
}

// Neighbouring channels get seeds 7 apart, so within one mode no two channels share a pattern.
std::uint32_t Seed(std::uint16_t mode, std::size_t channel) {
    return 31u * mode + 7u * static_cast<std::uint32_t>(channel) + 1u;
}

// A channel of patterned samples, or levels at depth 32.
SourceChannel Patterned(std::int16_t id, std::size_t count, std::uint16_t depth, std::uint32_t seed) {
    // Just one of the two vectors is filled, and PlaneOf tells them apart by that.
    if (depth == 32) return {id, {}, LevelPattern(count, seed)};
    return {id, Pattern(count, depth, seed), {}};
}

Plane PlaneOf(const SourceChannel& channel) {
    return channel.levels.empty() ? Plane(channel.samples) : Plane(channel.levels);
}

}  // namespace

std::vector<std::uint16_t> Pattern(std::size_t count, std::uint16_t depth, std::uint32_t seed) {
    // Alternating stretches: odd ones repeat one value, even ones change at every sample.
    static constexpr std::size_t kStretches[] = {1, 4, 2, 140, 3, 9, 5, 30};
    // The shift is used below 16 bits only: depth 1 gives 1, depth 4 gives 15 and depth 8 gives
    // 255.
    const std::uint32_t mask = depth >= 16 ? 0xFFFFu : (1u << depth) - 1u;
    // The multiplier is odd, so different seeds give different states. A state of 0 would stay 0
    // through the shifts below; the added constant keeps seed 0 from starting there.
    std::uint32_t state = seed * 2654435761u + 0x9E3779B9u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<std::uint16_t> samples;
    samples.reserve(count);
    // The eight lengths add up to 194 samples and then repeat. The stretch of 140 equal samples is
    // longer than one PackBits repeat can cover, so a row that holds all of it needs several.
    for (std::size_t stretch = 0; samples.size() < count; ++stretch) {
        const bool run = stretch % 2 == 1;
        std::uint32_t value = next();
        // Both loops check the count, so the last stretch is cut to fit and a count of 0 gives an
        // empty vector.
        for (std::size_t i = 0; i < kStretches[stretch % 8] && samples.size() < count; ++i) {
            samples.push_back(static_cast<std::uint16_t>(value & mask));
            // The value drawn after the last sample of a stretch is dropped, as the next stretch
            // draws its own. Neighbours can still be equal once masked, above all at depth 1.
            if (!run) value = next();
        }
    }
    return samples;
}

std::vector<float> LevelPattern(std::size_t count, std::uint32_t seed) {
    static constexpr float kEdges[] = {0.0f, 1.0f, 0.0031308f, 0.0031309f, -0.25f, 1.5f,
                                       std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                                       -0.0f, 0.5f};
    std::vector<float> levels;
    levels.reserve(count);
    // Starting at the seed lets channels begin at different edges: seed 99 starts at 99 % 12 = 3,
    // the value 0.0031309.
    std::size_t edge = seed;
    // Samples of 16 bits make the division by 65535 span 0..1. A repeated sample that 7 divides
    // steps through the edges instead of repeating one.
    for (const std::uint16_t sample : Pattern(count, 16, seed)) {
        // Every seventh distinct value is an edge; the rest spread over 0..1.
        levels.push_back(sample % 7 == 0 ? kEdges[edge++ % std::size(kEdges)] : static_cast<float>(sample) / 65535.0f);
    }
    return levels;
}

Source CompositeSource(std::uint16_t mode, std::uint16_t depth, std::uint32_t columns, std::uint32_t rows,
                       std::int16_t channels) {
    Source source;
    source.mode = mode;
    source.depth = depth;
    // The order is top, left, bottom, right, so 13 columns by 5 rows become {0, 0, 5, 13}.
    source.bounds = {0, 0, static_cast<std::int32_t>(rows), static_cast<std::int32_t>(columns)};
    for (std::int16_t i = 0; i < channels; ++i) {
        // Widening rows first keeps the product from wrapping at 32 bits.
        source.channels.push_back(Patterned(i, std::size_t{rows} * columns, depth, Seed(mode, i)));
    }
    if (mode == docwriter::IndexedMode) source.colorTable = TestColorTable();
    return source;
}

Source LayerSource(std::uint16_t mode, std::uint16_t depth, Rect bounds, const std::vector<std::int16_t>& ids,
                   std::optional<SourceMask> mask) {
    Source source;
    source.mode = mode;
    source.depth = depth;
    source.bounds = bounds;
    // Kept even if ids has no -2 entry; the source then has no mask channel and LayerDocument
    // writes no mask.
    source.mask = mask;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Must come before the count below, which reads the mask's rectangle.
        if (ids[i] == docwriter::UserMask && !mask) throw std::invalid_argument("a -2 entry needs mask settings");
        const std::size_t count = ids[i] == docwriter::UserMask ? mask->rect.Width() * mask->rect.Height()
                                                                 : bounds.Width() * bounds.Height();
        // The seed follows the position in ids, not the id, so reordering ids changes each
        // channel's samples.
        source.channels.push_back(Patterned(ids[i], count, depth, Seed(mode, i + 10)));
    }
    if (mode == docwriter::IndexedMode) source.colorTable = TestColorTable();
    return source;
}

docwriter::Document CompositeDocument(const Source& source, std::uint16_t compression) {
    docwriter::Document doc(source.mode, source.depth, static_cast<std::uint32_t>(source.bounds.Width()),
                            static_cast<std::uint32_t>(source.bounds.Height()),
                            static_cast<std::uint16_t>(source.channels.size()));
    AddColorModeData(source, doc);
    for (const SourceChannel& channel : source.channels) doc.composite.planes.push_back(PlaneOf(channel));
    doc.composite.compression = compression;
    return doc;
}

docwriter::Document NegatedCountDocument(const Source& source, std::uint16_t compression) {
    docwriter::Document doc = CompositeDocument(source, compression);
    // Added before the negation, since a count of 0 has no sign to change.
    doc.addLayer({0, 0, 1, 1}).channel(0, PlaneOf(Patterned(0, 1, source.depth, 5u)));
    doc.negateLayerCount();
    return doc;
}

Source WithAlphaEdges(Source source) {
    const auto colors = static_cast<std::size_t>(DocumentColors(source.mode));
    // A source without a channel after its colours makes at() throw.
    std::vector<std::uint16_t>& alpha = source.channels.at(colors).samples;
    const std::uint16_t top = source.depth == 16 ? 65535 : 255;
    // At 8 bits these are 0, 1, 128, 254 and 255; at 16 bits 0, 1, 32768, 65534 and 65535.
    const std::uint16_t edges[] = {0, 1, static_cast<std::uint16_t>(top / 2 + 1), static_cast<std::uint16_t>(top - 1),
                                   top};
    // Every fifth sample, so that each edge meets many colours.
    for (std::size_t i = 0; i < alpha.size(); i += 5) alpha[i] = edges[i / 5 % std::size(edges)];
    return source;
}

StoredComposite MattedComposite(const Source& straight, std::uint16_t compression) {
    const auto colors = static_cast<std::size_t>(DocumentColors(straight.mode));
    docwriter::Document doc = NegatedCountDocument(straight, compression);
    std::vector<Plane> colours;
    for (std::size_t i = 0; i < colors; ++i) colours.push_back(PlaneOf(straight.channels.at(i)));
    doc.mattedComposite(colours, PlaneOf(straight.channels.at(colors)));
    // Channels past the alpha are added again here, which relies on mattedComposite leaving just
    // the colours and the alpha in the planes.
    for (std::size_t i = colors + 1; i < straight.channels.size(); ++i) {
        doc.composite.planes.push_back(PlaneOf(straight.channels[i]));
    }
    Source stored = straight;
    stored.matted = true;
    for (std::size_t i = 0; i < colors; ++i) {
        const Plane& plane = doc.composite.planes[i];
        // Taking the writer's own values gives the expected source the same rounding as the
        // document. The alpha and further channels stay as they were.
        for (std::size_t j = 0; j < plane.size(); ++j) stored.channels[i].samples[j] = plane[j];
    }
    return {std::move(stored), std::move(doc)};
}

docwriter::Document LayerDocument(const Source& source, bool transparencyProtected,
                                  const std::vector<std::uint16_t>& compressions, LayerPlace place) {
    const std::int16_t colors = DocumentColors(source.mode);
    // The channel count covers the colours alone; the layer's transparency and mask are not part
    // of it.
    docwriter::Document doc(source.mode, source.depth, kDocumentColumns, kDocumentRows,
                            static_cast<std::uint16_t>(colors));
    AddColorModeData(source, doc);
    for (std::int16_t i = 0; i < colors; ++i) {
        const std::size_t samples = std::size_t{kDocumentColumns} * kDocumentRows;
        doc.composite.planes.push_back(PlaneOf(Patterned(i, samples, source.depth, 99u + static_cast<std::uint32_t>(i))));
    }
    doc.composite.compression = docwriter::Packed;
    if (place == LayerPlace::Block) {
        doc.globalMaskInfo.content = Bytes(5, 0x33);
        doc.taggedBlock("note", Bytes(3, 0x44));
        // Any depth but 32 gets the key Ly16, so Block is for 16 and 32 bits.
        doc.layersInBlock(source.depth == 32 ? "Ly32" : "Ly16");
    }

    docwriter::Layer& before = doc.addLayer({1, 1, 3, 4});
    // Two rows by three columns, hence 6 samples.
    before.channel(0, PlaneOf(Patterned(0, 6, source.depth, 77u)), docwriter::Packed);

    docwriter::Layer& layer = doc.addLayer(source.bounds);
    layer.transparencyProtected(transparencyProtected);
    for (std::size_t i = 0; i < source.channels.size(); ++i) {
        const SourceChannel& channel = source.channels[i];
        // The list must not be empty, as its size is the divisor. With {Packed, Raw}, channels 0,
        // 2 and 4 are packed and 1 and 3 are raw.
        const std::uint16_t compression = compressions.at(i % compressions.size());
        if (channel.id != docwriter::UserMask) {
            layer.channel(channel.id, PlaneOf(channel), compression);
            continue;
        }
        // Needs the mask to be set; LayerSource ensures that for a -2 entry.
        const SourceMask& settings = *source.mask;
        layer.userMask(settings.rect, PlaneOf(channel), compression)
            .defaultColor(settings.defaultColor)
            .relative(settings.relative)
            .disabled(settings.disabled)
            .inverted(settings.inverted);
    }
    return doc;
}

}  // namespace e2e
