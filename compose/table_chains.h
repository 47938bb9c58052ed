// Adjustment layers of tables right after one another, each drawing the canvas wholly, drawn as one.
#pragma once

#include <cstdint>

#include "compose/adjustment_tables.h"
#include "compose/composition_plan.h"
#include "compose/record_sources.h"
#include "document/locked_block.h"

namespace imbrel {

// Steps that draw adjustments of tables one after another, each in normal or pass-through mode,
// unclipped, without a mask, at full opacity and fill: drawn one by one, each colour becomes its table's
// level, which is on the grid, so one function whose tables are theirs composed gives the same.
struct TableChain {
    std::int32_t first = 0;  // its first step
    std::int32_t steps = 0;  // 2 or more
    AdjustmentFunction function;
};

class TableChains {
public:
    // Finds the plan's chains, in the order of their steps, and composes their tables, all in one block
    // of the host's. kZelErr_NoMemory when it is refused or would be too large.
    ZelResult Build(const DocumentState& document, const CompositionPlan& plan, const RecordSources& sources) noexcept;

    std::int32_t Count() const noexcept { return count_; }
    const TableChain& operator[](std::int32_t chain) const noexcept { return chains_[chain]; }

private:
    HeldBlock block_;
    TableChain* chains_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace imbrel
