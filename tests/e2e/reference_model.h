// What an import should deliver, worked out from the planar samples a test chose, on its own terms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/document_writer.h"

namespace e2e {

// One stored channel: its id (a composite plane's index) and its samples, row after row: integer
// samples, or light levels at depth 32. A user mask's samples cover the mask rectangle.
struct SourceChannel {
    std::int16_t id = 0;
    std::vector<std::uint16_t> samples;
    std::vector<float> levels;
};

// A layer's user mask settings.
struct SourceMask {
    docwriter::Rect rect;  // as stored
    std::uint8_t defaultColor = 0;
    bool relative = false;  // rect counted from the layer's top left
    bool disabled = false;
    bool inverted = false;
};

// The image an import reads: the composite (bounds at 0, 0) or one layer.
struct Source {
    std::uint16_t mode = 0;
    std::uint16_t depth = 8;
    docwriter::Rect bounds;
    std::vector<SourceChannel> channels;  // in stored order
    std::optional<SourceMask> mask;       // with a channel -2 among `channels`
    std::array<docwriter::Bytes, 3> colorTable;  // indexed documents: red, green, blue, 256 each
    // A composite whose document stores its layer count negated: its first channel after the
    // colours is its transparency, over which greyscale and RGB of 8 and 16 bits store their colour
    // matted with white.
    bool matted = false;
};

// The delivered layout a test expects for a source and a target kind.
struct Delivered {
    std::int32_t kind = 0;
    std::int32_t samples = 0;
};

// A delivered colour-table entry at 16 bits per component.
using ColorEntry16 = std::array<std::uint16_t, 3>;

struct ExpectedTable {
    std::int32_t count = 0;  // meaningful entries
    std::array<ColorEntry16, 256> entries{};
};

std::int32_t ExpectedBitsPerSample(const Delivered& delivered);
std::int32_t ExpectedRowBytes(const Source& source, const Delivered& delivered);
// The table an indexed delivery carries; none for other kinds.
std::optional<ExpectedTable> ExpectedColorTable(const Source& source, const Delivered& delivered);
// Every row of the delivered image, one after the other.
docwriter::Bytes ExpectedPixels(const Source& source, const Delivered& delivered);

}  // namespace e2e
