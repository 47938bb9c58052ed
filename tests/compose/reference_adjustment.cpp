// Adjustment layers found among the records: each one's kind from its keys, then its block read.
#include "tests/compose/reference_adjustment.h"

#include <array>
#include <string_view>
#include <utility>

#include "tests/compose/reference_adjust_kinds.h"

namespace composeref {
namespace {

// The kinds the reference does not model, with the names of their cases; their data is not read.
struct UnsolvedKind {
    std::string_view key;
    std::string_view caseName;
};

constexpr std::array<UnsolvedKind, 8> kUnsolved = {{
    {"Abal", "adjustment-balance"},
    {"Avib", "adjustment-vibrance"},
    {"Abnw", "adjustment-blackwhite"},
    {"Aphf", "adjustment-photofilter"},
    {"Amix", "adjustment-mixer"},
    {"Alut", "adjustment-lookup"},
    {"Agrm", "adjustment-gradientmap"},
    {"Asel", "adjustment-selective"},
}};

// A layer's kind is the one of the first of these keys it carries.
constexpr std::array<std::string_view, 10> kSolvedInOrder = {"Abcd", "Abri", "Alev", "Acrv", "Aexp",
                                                             "Ahue", "Ahu1", "Ainv", "Apos", "Athr"};

// As for the record's other blocks, of two with one key the later stands.
const docwriter::Bytes* BlockData(const LayerRecord& record, std::string_view key) {
    const docwriter::Bytes* found = nullptr;
    for (const StoredBlock& block : record.adjustmentBlocks) {
        if (block.key == key) found = &block.data;
    }
    return found;
}

std::optional<std::string_view> KindKey(const LayerRecord& record) {
    for (const std::string_view key : kSolvedInOrder) {
        if (BlockData(record, key) != nullptr) return key;
    }
    for (const UnsolvedKind& kind : kUnsolved) {
        if (BlockData(record, kind.key) != nullptr) return kind.key;
    }
    return std::nullopt;
}

Adjustment OfKind(const Grid& grid, const LayerRecord& record, std::string_view key) {
    for (const UnsolvedKind& kind : kUnsolved) {
        if (key == kind.key) return PassedOver(std::string(kind.caseName));
    }
    if (key == "Abcd" || key == "Abri") {
        return BrightnessAdjustment(grid, BlockData(record, "Abcd"), BlockData(record, "Abri"));
    }
    const docwriter::Bytes& data = *BlockData(record, key);
    if (key == "Alev") return LevelsAdjustment(grid, data);
    if (key == "Acrv") return CurvesAdjustment(grid, data);
    if (key == "Aexp") return ExposureAdjustment(grid, data);
    if (key == "Ahue" || key == "Ahu1") return HueAdjustment(grid, data);
    if (key == "Ainv") return InvertAdjustment(grid);
    if (key == "Apos") return PosterizeAdjustment(grid, data);
    return ThresholdAdjustment(grid, data);
}

bool IsGroupRecord(const LayerRecord& record) {
    return record.sectionKind == kOpenGroup || record.sectionKind == kClosedGroup || record.sectionKind == kGroupEnd;
}

}  // namespace

std::optional<Adjustment> AdjustmentOf(const Grid& grid, const LayerRecord& record) {
    if (IsGroupRecord(record)) return std::nullopt;
    const std::optional<std::string_view> key = KindKey(record);
    if (!key) return std::nullopt;
    // The stored floats of 32-bit documents are linear light, where no adjustment is modelled.
    Adjustment adjustment = grid.lightLevels ? PassedOver("adjustment-32bit") : OfKind(grid, record, *key);
    adjustment.decision.key = std::string(*key);
    return adjustment;
}

Adjustments AdjustmentsOf(const Grid& grid, const std::vector<LayerRecord>& records) {
    Adjustments adjustments;
    for (const LayerRecord& record : records) {
        if (std::optional<Adjustment> adjustment = AdjustmentOf(grid, record)) {
            adjustments.emplace(&record, std::move(*adjustment));
        }
    }
    return adjustments;
}

std::optional<AdjustmentDecision> DecideAdjustment(const Document& document, std::size_t layer) {
    const std::optional<Adjustment> adjustment = AdjustmentOf(GridOf(document), document.layers.at(layer));
    if (!adjustment) return std::nullopt;
    return adjustment->decision;
}

}  // namespace composeref
