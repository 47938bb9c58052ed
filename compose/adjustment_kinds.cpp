// The adjustment keys in their order of precedence, with the kind and name of each.
#include "compose/adjustment_kinds.h"

namespace imbrel {
namespace {

// Ties each adjustment key to a rank, its index in kKeys, and files a record's blocks under that
// rank. Offer puts a block in its key's slot and FirstRank scans the slots from 0, so the order of
// the table, not the order in which blocks arrive, decides between different keys. Moving a row
// therefore changes which block wins: with both "Ahu1" (rank 6) and "Ahue" (rank 5) offered,
// FirstRank gives 5.
struct KeyKind {
    std::uint32_t key;
    AdjustmentKind kind;
};

// A brightness/contrast layer carries "Abcd" and "Abri", or "Abri" alone: both mark the same kind.
constexpr KeyKind kKeys[kAdjustmentKeyCount] = {
    {FourCharKey("Abcd"), AdjustmentKind::BrightnessContrast},
    {FourCharKey("Abri"), AdjustmentKind::BrightnessContrast},
    {FourCharKey("Alev"), AdjustmentKind::Levels},
    {FourCharKey("Acrv"), AdjustmentKind::Curves},
    {FourCharKey("Aexp"), AdjustmentKind::Exposure},
    {FourCharKey("Ahue"), AdjustmentKind::HueSaturation},
    {FourCharKey("Ahu1"), AdjustmentKind::HueSaturation},
    {FourCharKey("Ainv"), AdjustmentKind::Invert},
    {FourCharKey("Apos"), AdjustmentKind::Posterize},
    {FourCharKey("Athr"), AdjustmentKind::Threshold},
    {FourCharKey("Abal"), AdjustmentKind::ColourBalance},
    {FourCharKey("Avib"), AdjustmentKind::Vibrance},
    {FourCharKey("Abnw"), AdjustmentKind::BlackAndWhite},
    {FourCharKey("Aphf"), AdjustmentKind::PhotoFilter},
    {FourCharKey("Amix"), AdjustmentKind::ChannelMixer},
    {FourCharKey("Alut"), AdjustmentKind::ColourLookup},
    {FourCharKey("Agrm"), AdjustmentKind::GradientMap},
    {FourCharKey("Asel"), AdjustmentKind::SelectiveColour},
};

}  // namespace

// The loop trusts kKeys to be full: with fewer rows than kAdjustmentKeyCount, the rest would be
// zero-filled and key 0 would pass for brightness/contrast.
int AdjustmentKeyRank(std::uint32_t key) noexcept {
    for (int rank = 0; rank < kAdjustmentKeyCount; ++rank) {
        if (kKeys[rank].key == key) return rank;
    }
    return -1;
}

// The rank is not checked, so a caller must rule out the -1 of AdjustmentKeyRank or FirstRank
// first.
AdjustmentKind AdjustmentKindOfRank(int rank) noexcept { return kKeys[rank].kind; }

const char* AdjustmentKindName(AdjustmentKind kind) noexcept {
    switch (kind) {
        case AdjustmentKind::BrightnessContrast: return "brightness/contrast";
        case AdjustmentKind::Levels: return "levels";
        case AdjustmentKind::Curves: return "curves";
        case AdjustmentKind::Exposure: return "exposure";
        case AdjustmentKind::HueSaturation: return "hue/saturation";
        case AdjustmentKind::Invert: return "invert";
        case AdjustmentKind::Posterize: return "posterize";
        case AdjustmentKind::Threshold: return "threshold";
        case AdjustmentKind::ColourBalance: return "colour balance";
        case AdjustmentKind::Vibrance: return "vibrance";
        case AdjustmentKind::BlackAndWhite: return "black and white";
        case AdjustmentKind::PhotoFilter: return "photo filter";
        case AdjustmentKind::ChannelMixer: return "channel mixer";
        case AdjustmentKind::ColourLookup: return "colour lookup";
        case AdjustmentKind::GradientMap: return "gradient map";
        case AdjustmentKind::SelectiveColour: return "selective colour";
    }
    // Reached only by a value that is none of the enumerators; the switch has no default, so
    // compilers can warn when a new kind lacks a name.
    return "adjustment";
}

bool AdjustmentBlocks::Offer(std::uint32_t key, const std::uint8_t* data, std::size_t length) noexcept {
    const int rank = AdjustmentKeyRank(key);
    if (rank < 0) return false;
    AdjustmentBlock& block = byRank_[rank];
    // A repeated key leaves the slot alone, yet Offer still returns true, since the key does mark
    // an adjustment. Only the pointer is stored, so the bytes must outlive the use of the block.
    if (!block.present) block = {true, data, length};
    return true;
}

int AdjustmentBlocks::FirstRank() const noexcept {
    for (int rank = 0; rank < kAdjustmentKeyCount; ++rank) {
        if (byRank_[rank].present) return rank;
    }
    return -1;
}

AdjustmentBlock AdjustmentBlocks::Find(std::uint32_t key) const noexcept {
    const int rank = AdjustmentKeyRank(key);
    // An unknown key has rank -1, which must not index the array; it gets a default block, with
    // present false.
    return rank < 0 ? AdjustmentBlock{} : byRank_[rank];
}

}  // namespace imbrel
