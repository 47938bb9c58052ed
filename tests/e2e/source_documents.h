// The sources the end-to-end tests choose, and the documents the writer makes of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/e2e/reference_model.h"
#include "tests/support/document_writer.h"

namespace e2e {

// Samples of `depth` bits that mix long runs with varying stretches, so packed rows hold both kinds
// of runs; `seed` makes channels differ.
std::vector<std::uint16_t> Pattern(std::size_t count, std::uint16_t depth, std::uint32_t seed);

// Light levels in the same stretches, mostly inside 0..1 with the edges of the conversion among
// them: 0, 1, the end of the curve's straight part, values below 0 and above 1, infinities, NaNs
// and denormals.
std::vector<float> LevelPattern(std::size_t count, std::uint32_t seed);

// Where a layer document keeps its layers: in the layer info, or in the layer block of its depth.
enum class LayerPlace { Info, Block };

// A composite of `channels` patterned planes (light levels at depth 32); indexed sources get a
// colour table.
Source CompositeSource(std::uint16_t mode, std::uint16_t depth, std::uint32_t columns, std::uint32_t rows,
                       std::int16_t channels);

// A layer with patterned channels in the order of `ids`; a -2 entry takes the mask's rectangle.
Source LayerSource(std::uint16_t mode, std::uint16_t depth, docwriter::Rect bounds,
                   const std::vector<std::int16_t>& ids, std::optional<SourceMask> mask = std::nullopt);

// The composite stored with one compression word.
docwriter::Document CompositeDocument(const Source& source, std::uint16_t compression);

// The composite with its layer count negated, through a layer of one pixel; `source` is as stored
// (its `matted` is for the caller to set).
docwriter::Document NegatedCountDocument(const Source& source, std::uint16_t compression);

// The composite's first channel after its colours, with the edges of un-matting spread among its
// values: none, the least, half, the most but one, full.
Source WithAlphaEdges(Source source);

// A composite as the editor stores it with a negated layer count, and the source it stores.
struct StoredComposite {
    Source source;  // matted
    docwriter::Document document;
};

// `straight` (a greyscale or RGB composite of 8 or 16 bits with straight colour, its first channel
// after the colours its alpha) with its colour matted with white by the writer.
StoredComposite MattedComposite(const Source& straight, std::uint16_t compression);

// A document whose layer 1 is `source`; layer 0 and the composite are there so that the layer's data
// lies after another layer's. Channel i of the layer is stored with compressions[i % size]. In a
// layer block, a tagged block of another key comes before it.
docwriter::Document LayerDocument(const Source& source, bool transparencyProtected,
                                  const std::vector<std::uint16_t>& compressions,
                                  LayerPlace place = LayerPlace::Info);

}  // namespace e2e
