// Levels become bytes through the byte scale of their kind, without a power per sample.
#include "rows/float_samples.h"

#include <cstring>

namespace imbrel {

void LevelsToBytes(std::uint8_t* row, std::int32_t width, LevelKind kind) noexcept {
    const LevelBytes& bytes = LevelBytes::Of(kind);
    // Byte x is written after the four bytes of level x are read, and no later level starts before it.
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t* stored = row + 4 * static_cast<std::size_t>(x);
        const std::uint32_t bits = std::uint32_t{stored[0]} << 24 | std::uint32_t{stored[1]} << 16 |
                                   std::uint32_t{stored[2]} << 8 | stored[3];
        float level = 0;
        std::memcpy(&level, &bits, sizeof level);
        row[x] = bytes(level);
    }
}

}  // namespace imbrel
