// Which layer records are adjustment layers, and of which kind, from the keys of their tagged blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imbrel {

enum class AdjustmentKind : std::uint8_t {
    BrightnessContrast,
    Levels,
    Curves,
    Exposure,
    HueSaturation,
    Invert,
    Posterize,
    Threshold,
    ColourBalance,
    Vibrance,
    BlackAndWhite,
    PhotoFilter,
    ChannelMixer,
    ColourLookup,
    GradientMap,
    SelectiveColour,
};

// A block key from its four characters, as a big-endian number.
constexpr std::uint32_t FourCharKey(const char (&text)[5]) noexcept {
    return std::uint32_t{static_cast<std::uint8_t>(text[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(text[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(text[2])} << 8 | static_cast<std::uint8_t>(text[3]);
}

constexpr int kAdjustmentKeyCount = 18;

// The key's place in the order of precedence that decides a record's kind (0 comes first), or -1
// when the key marks no adjustment.
int AdjustmentKeyRank(std::uint32_t key) noexcept;
// The kind a key of that rank marks; rank is 0 .. kAdjustmentKeyCount - 1.
AdjustmentKind AdjustmentKindOfRank(int rank) noexcept;
// Short lower-case name for people, e.g. "curves", "brightness/contrast".
const char* AdjustmentKindName(AdjustmentKind kind) noexcept;

// One block's data as it lies in memory.
struct AdjustmentBlock {
    bool present = false;
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
};

// The adjustment blocks of one layer record, collected while its tagged blocks are walked.
class AdjustmentBlocks {
public:
    // Keeps the block when its key marks an adjustment and returns true; the first block of a key
    // stands. False, and nothing kept, for any other key.
    bool Offer(std::uint32_t key, const std::uint8_t* data, std::size_t length) noexcept;
    // The rank of the first key present in the order of precedence; -1 when the record has none.
    int FirstRank() const noexcept;
    // The block of the key of that rank (0 .. kAdjustmentKeyCount - 1).
    AdjustmentBlock AtRank(int rank) const noexcept { return byRank_[rank]; }
    // The block of `key`; not present when the record has none or the key marks no adjustment.
    AdjustmentBlock Find(std::uint32_t key) const noexcept;

private:
    AdjustmentBlock byRank_[kAdjustmentKeyCount];
};

}  // namespace imbrel
