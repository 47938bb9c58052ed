// Finds the runs of adjustments of tables that draw the canvas wholly and composes their tables.
#include "compose/table_chains.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "rows/decode_limits.h"

namespace imbrel {
namespace {

// The steps in one chain's pass at most: the functions composed at once.
constexpr std::int32_t kMostChained = 64;

// The function of a step that draws an adjustment of tables wholly, or none.
const AdjustmentFunction* WhollyDrawnTables(const DocumentState& document, const RecordSources& sources,
                                            const CompositionStep& step) noexcept {
    if (step.kind != StepKind::DrawAdjustment || step.base >= 0 ||
        (step.mode != BlendMode::Normal && step.mode != BlendMode::PassThrough)) {
        return nullptr;
    }
    const LayerRecord& layer = document.layers[step.record];
    const RecordSource& source = sources.Of(step.record);
    if (layer.opacity != 255 || layer.fill != 255 || source.mask.applies) return nullptr;
    const AdjustmentFunction& function = sources.Function(source.adjustment);
    return function.Kind() == AdjustmentFunction::Form::Tables ? &function : nullptr;
}

// How many steps from `first` on draw adjustments of tables wholly, up to kMostChained.
std::int32_t ChainFrom(const DocumentState& document, const CompositionPlan& plan, const RecordSources& sources,
                       std::int32_t first) noexcept {
    std::int32_t steps = 0;
    while (steps < kMostChained && first + steps < plan.count &&
           WhollyDrawnTables(document, sources, plan.steps[first + steps]) != nullptr) {
        ++steps;
    }
    return steps;
}

constexpr std::int64_t Aligned(std::int64_t bytes) noexcept { return (bytes + 7) / 8 * 8; }

}  // namespace

ZelResult TableChains::Build(const DocumentState& document, const CompositionPlan& plan,
                             const RecordSources& sources) noexcept {
    std::int64_t tableBytes = 0;
    std::int32_t count = 0;
    for (std::int32_t s = 0; s < plan.count;) {
        const std::int32_t steps = ChainFrom(document, plan, sources, s);
        if (steps > 1) {
            const AdjustmentFunction* const function = WhollyDrawnTables(document, sources, plan.steps[s]);
            tableBytes += Aligned(static_cast<std::int64_t>(function->ChainBytes()));
            if (tableBytes > kLargestSize) return kZelErr_NoMemory;
            ++count;
        }
        s += steps > 1 ? steps : 1;
    }
    if (count == 0) return kZelOk;
    // The chains, then their tables; a host's block may not be aligned for them, so they start at the
    // first address that is.
    constexpr std::uintptr_t kAlignment = std::max(alignof(TableChain), alignof(double));
    const std::int64_t bytes = kAlignment + Aligned(std::int64_t{count} * sizeof(TableChain)) + tableBytes;
    if (bytes > kLargestSize || block_.Obtain(document.memoryBlocks, static_cast<std::int32_t>(bytes)) != kZelOk) {
        return kZelErr_NoMemory;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(block_.Bytes());
    chains_ = reinterpret_cast<TableChain*>((address + kAlignment - 1) / kAlignment * kAlignment);
    auto* tables = reinterpret_cast<std::uint8_t*>(chains_) + Aligned(std::int64_t{count} * sizeof(TableChain));
    for (std::int32_t s = 0; s < plan.count;) {
        const std::int32_t steps = ChainFrom(document, plan, sources, s);
        if (steps > 1) {
            const AdjustmentFunction* functions[kMostChained];
            for (std::int32_t k = 0; k < steps; ++k) {
                functions[k] = WhollyDrawnTables(document, sources, plan.steps[s + k]);
            }
            TableChain* const chain = new (chains_ + count_++) TableChain;
            chain->first = s;
            chain->steps = steps;
            const auto chainBytes = static_cast<std::int64_t>(functions[0]->ChainBytes());
            if (!chain->function.Chain(functions, steps, tables, static_cast<std::size_t>(chainBytes))) {
                return kZelErr_NoMemory;
            }
            tables += Aligned(chainBytes);
        }
        s += steps > 1 ? steps : 1;
    }
    return kZelOk;
}

}  // namespace imbrel
