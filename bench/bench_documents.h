// The benchmark documents, made with the test document writer.
#pragma once

#include <cstdint>

#include "tests/support/document_writer.h"

namespace bench {

inline constexpr std::uint32_t kColumns = 4000;
inline constexpr std::uint32_t kRows = 3000;

// Photo-like content is a gradient with noise (packs mostly into literal runs); flat graphics are
// rectangles of one colour each (packs into long repeat runs).
enum class Content { Photo, Flat };

docwriter::Bytes RgbComposite(Content content, std::uint16_t compression);
docwriter::Bytes GreyPacked();
docwriter::Bytes CmykFiveChannels();
docwriter::Bytes Rgb16Composite();
// A Lab composite of 8 bits, packed: photo-like lightness, a* and b* within 32 of neutral.
docwriter::Bytes LabComposite();
// An RGB layer of 3000 x 2000 with transparency and an inverted user mask that sticks out of the
// layer above and to the right; the layer is the document's only one.
docwriter::Bytes MaskedLayer();
// A 16-bit RGB layer of the document's size with transparency, its channels stored with zip and
// prediction in the layer block, as today's editors write 16-bit documents.
docwriter::Bytes Rgb16ZipLayer();
// The compose benchmark's document: saved without a composite of its own, an opaque RGB layer of
// 3000 x 2000 under `layers` layers of that size with transparency, each in normal mode.
inline constexpr std::uint32_t kStackColumns = 3000;
inline constexpr std::uint32_t kStackRows = 2000;
docwriter::Bytes StackedLayers(std::int32_t layers);
// The same with `layers` layers over the opaque one and then four adjustment layers over them: curves,
// levels, exposure and hue.
docwriter::Bytes AdjustedLayers(std::int32_t layers);
// `count` small RGB layers with transparency, names and blending ranges over a small composite.
docwriter::Bytes ManySmallLayers(std::int32_t count);

}  // namespace bench
