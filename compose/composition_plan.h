// The layers as the compositor draws them: steps over a stack of canvases, worked out once per import.
#pragma once

#include <cstdint>

#include "compose/blend_modes.h"
#include "document/document_state.h"

namespace imbrel {

// What one step does. Canvases form a stack; the document's canvas is the first, and the steps of a
// whole plan leave exactly that one.
enum class StepKind : std::uint8_t {
    DrawLayer,        // the layer onto the top canvas
    PushTransparent,  // a new transparent canvas: an isolated group's, or a clipped group's
    PushCopy,         // a copy of the top canvas: the composite before a pass-through group
    PopGroup,         // the top canvas drawn onto the one below as one layer
    PopPassThrough,   // the top canvas, the composite after a pass-through group, eased toward the one below
                      // (before it) by the group's opacity and mask, in its place
    EasePassThrough,  // the same, kept on top above the one before it: for a pass-through clipping base
    PushBase,         // a clipping canvas from a layer: its colour, alpha shape x mask x fill
    MaskBase,         // the top canvas, a group's layers, becomes a clipping canvas: alpha x the group's mask
    PassThroughBase,  // from the canvases before, after and as if isolated of a pass-through group, its
                      // clipping canvas, in place of the last two
    ClipLayer,        // a clipped layer onto the clipping canvas, its alpha kept
    DrawAdjustment,   // an adjustment layer's function of the top canvas drawn onto it, its alpha kept
    PopClippedGroup,  // the top canvas, a clipped group's layers, onto the clipping canvas below, alpha kept
    PopBase,          // the clipping canvas drawn onto the one below
};

// Which of the record's own factors multiply what a step draws.
constexpr std::uint8_t kOpacityFactor = 1;
constexpr std::uint8_t kFillFactor = 2;

constexpr std::int32_t kNoKnockout = -2;
constexpr std::int32_t kTransparentStart = -1;

struct CompositionStep {
    StepKind kind;
    BlendMode mode;        // the mode it draws with
    std::uint8_t factors;  // PopGroup, PopBase: kOpacityFactor, kFillFactor
    std::int32_t record;   // the layer or group; -1 for a group that no record closes
    std::int32_t start;    // DrawLayer: with knockout, the canvas its group started from (kTransparentStart
                           // for a transparent one); kNoKnockout without
    std::int32_t base;     // DrawLayer, DrawAdjustment, PopGroup: what is clipped to a layer with "Lclb" 0, or to
                           // an adjustment layer, names that layer, which limits what it draws; -1
};

struct CompositionPlan {
    CompositionStep* steps = nullptr;  // from the document's allocator
    std::int32_t count = 0;
    std::int32_t canvases = 0;  // the most canvases on the stack at once
};

// Works out the steps from the document's layers, each shown as its `shown` byte says. kZelErr_NoMemory
// when the allocator refuses the plan's memory or the plan would grow beyond its bounds.
ZelResult PlanComposition(const DocumentState& document, CompositionPlan* plan) noexcept;
void ReleasePlan(const DocumentState& document, CompositionPlan* plan) noexcept;

// Whether a layer draws pixels at all: a rectangle that is not empty and every colour channel stored.
bool DrawsPixels(const DocumentState& document, const LayerRecord& layer) noexcept;

// Whether a record is an adjustment layer, and whether its adjustment is applied (not passed over).
bool IsAdjustment(const LayerRecord& layer) noexcept;
bool AppliesAdjustment(const LayerRecord& layer) noexcept;

// The colour channels of the document's colour model, and the model.
ColourModel DocumentColourModel(const DocumentState& document) noexcept;

}  // namespace imbrel
