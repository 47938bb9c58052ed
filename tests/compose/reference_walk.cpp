// Groups, clipping and knockout at one pixel, each step rounded to the grid as soon as it is done.
#include "tests/compose/reference_walk.h"

#include <algorithm>

#include "tests/compose/reference_layer.h"

namespace composeref {
namespace {

double Opacity(const LayerRecord& record) { return record.opacity / 255.0; }

double Fill(const LayerRecord& record) { return record.fill / 255.0; }

BlendKind GroupKind(const LayerRecord& record) {
    return KindOfKey(record.dividerBlendKey ? *record.dividerBlendKey : record.blendKey);
}

// Pass-through draws as normal wherever a group is drawn as one layer.
BlendKind AsOneLayer(BlendKind kind) { return kind == BlendKind::PassThrough ? BlendKind::Normal : kind; }

}  // namespace

void PixelWalk::DrawLevel(const std::vector<Node>& level, Pixel& canvas, const Pixel& start) const {
    for (const ClippedRun& run : ClippedRuns(level)) {
        if (run.clipped.empty()) {
            DrawAlone(*run.base, canvas, start);
        } else if (AdjustmentAt(*run.base) != nullptr) {
            DrawClippedToAdjustment(run, canvas);
        } else if (run.base->group) {
            DrawClippingGroup(run, canvas);
        } else if (run.base->record->clipsAsGroup != 0) {
            DrawClippingLayer(run, canvas);
        } else {
            DrawClippedToLayer(run, canvas);
        }
    }
}

// Also a clipped element with no base below it: it draws as an ordinary one, knockout included
// (which adjustment layers ignore).
void PixelWalk::DrawAlone(const Node& node, Pixel& canvas, const Pixel& start) const {
    if (node.group) {
        DrawGroup(node, canvas);
    } else if (node.record->knockout != 0 && AdjustmentAt(node) == nullptr) {
        DrawKnockout(*node.record, canvas, start);
    } else {
        DrawOnComposite(node, canvas, 1);
    }
}

void PixelWalk::DrawGroup(const Node& group, Pixel& canvas) const {
    const LayerRecord& record = *group.record;
    const BlendKind kind = GroupKind(record);
    const double mask = Mask(record);
    if (kind == BlendKind::PassThrough && record.fill == 255) {
        const Pixel before = canvas;
        DrawLevel(group.children, canvas, before);
        // At k = 1 the layers' result stands; at 0 nothing was drawn, and the levels from before do.
        const double k = Opacity(record) * mask;
        if (k == 0) {
            canvas = before;
        } else if (k < 1) {
            canvas = OnGrid(grid_, Interpolated(grid_, before, canvas, k));
        }
        return;
    }
    // Below full fill a pass-through group sees nothing of the composite under it either.
    const Pixel inside = Isolated(group);
    Draw(canvas, {inside.colour, inside.alpha * mask * Opacity(record) * Fill(record), AsOneLayer(kind), 1});
}

// Within the layer's coverage the composite moves toward the group's starting backdrop with the
// layer drawn on it at full coverage; that drawing is part of the step and is not rounded.
void PixelWalk::DrawKnockout(const LayerRecord& layer, Pixel& canvas, const Pixel& start) const {
    const std::optional<LayerSample> sample = SampleLayer(grid_, layer, x_, y_);
    if (!sample) return;
    const double coverage = sample->shape * Mask(layer);
    if (coverage == 0) return;
    const Pixel knocked = Over(grid_, start, LayerPaint(layer, sample->colour, 1));
    canvas = OnGrid(grid_, Interpolated(grid_, canvas, knocked, coverage));
}

// The base's colour goes onto a canvas of its own, which like every canvas holds levels of the
// grid; the clipped elements recolour it, and it draws with the base's mode and opacity.
void PixelWalk::DrawClippingLayer(const ClippedRun& run, Pixel& canvas) const {
    const LayerRecord& base = *run.base->record;
    const std::optional<LayerSample> sample = SampleLayer(grid_, base, x_, y_);
    if (!sample) return;
    Pixel clip = OnGrid(grid_, Pixel{sample->colour, sample->shape * Mask(base) * Fill(base)});
    for (const Node* member : run.clipped) Recolour(clip, PaintOf(*member, clip.colour, 1));
    const double weight = BlendIfWeight(grid_, base, clip.colour, canvas.colour);
    Draw(canvas, {clip.colour, clip.alpha * weight * Opacity(base), KindOfKey(base.blendKey), 1});
}

void PixelWalk::DrawClippedToLayer(const ClippedRun& run, Pixel& canvas) const {
    const LayerRecord& base = *run.base->record;
    const std::optional<LayerSample> sample = SampleLayer(grid_, base, x_, y_);
    if (!sample) return;
    Draw(canvas, PaintOf(*run.base, canvas.colour, 1));
    const double factor = sample->shape * Mask(base) * Opacity(base);
    for (const Node* member : run.clipped) DrawOnComposite(*member, canvas, factor);
}

void PixelWalk::DrawClippingGroup(const ClippedRun& run, Pixel& canvas) const {
    const LayerRecord& record = *run.base->record;
    const BlendKind kind = GroupKind(record);
    const Pixel inside = Isolated(*run.base);
    if (kind != BlendKind::PassThrough) {
        Pixel clip = OnGrid(grid_, Pixel{inside.colour, inside.alpha * Mask(record)});
        for (const Node* member : run.clipped) Recolour(clip, PaintOf(*member, clip.colour, 1));
        Draw(canvas, {clip.colour, clip.alpha * Opacity(record), kind, 1});
        return;
    }
    // A pass-through group has no canvas of its own: its colour E inside its coverage is worked out
    // from the composite before and after it, kept exact until a clipped element recolours it.
    const double coverage = inside.alpha * Mask(record) * Opacity(record);
    const Pixel before = canvas;
    DrawGroup(*run.base, canvas);
    Pixel clip{{}, coverage};
    if (coverage != 0) {
        for (int c = 0; c < grid_.colours; ++c) {
            const double e =
                (canvas.colour[c] * canvas.alpha - before.colour[c] * before.alpha * (1 - coverage)) / coverage;
            clip.colour[c] = std::clamp(e, 0.0, 1.0);
        }
    }
    for (const Node* member : run.clipped) Recolour(clip, PaintOf(*member, clip.colour, 1));
    canvas = before;
    Draw(canvas, {clip.colour, clip.alpha, BlendKind::Normal, 1});
}

// Whatever its "Lclb" says, an adjustment layer has no canvas for what is clipped to it: it draws
// unclipped, and they draw onto the composite within its mask and opacity (not its fill), also
// where the adjustment itself draws nothing.
void PixelWalk::DrawClippedToAdjustment(const ClippedRun& run, Pixel& canvas) const {
    const LayerRecord& base = *run.base->record;
    DrawOnComposite(*run.base, canvas, 1);
    const double factor = Mask(base) * Opacity(base);
    for (const Node* member : run.clipped) DrawOnComposite(*member, canvas, factor);
}

void PixelWalk::DrawOnComposite(const Node& node, Pixel& canvas, double factor) const {
    const Paint paint = PaintOf(node, canvas.colour, factor);
    if (AdjustmentAt(node) != nullptr) {
        Recolour(canvas, paint);
    } else {
        Draw(canvas, paint);
    }
}

Pixel PixelWalk::Isolated(const Node& group) const {
    Pixel inside;
    DrawLevel(group.children, inside, Pixel{});
    return inside;
}

Paint PixelWalk::PaintOf(const Node& node, const Colour& backdrop, double factor) const {
    const LayerRecord& record = *node.record;
    if (node.group) {
        const Pixel inside = Isolated(node);
        const double coverage = inside.alpha * Mask(record) * factor;
        return {inside.colour, coverage * Opacity(record), AsOneLayer(GroupKind(record)), 1};
    }
    if (const Adjustment* adjustment = AdjustmentAt(node)) return AdjustmentPaint(record, *adjustment, backdrop, factor);
    const std::optional<LayerSample> sample = SampleLayer(grid_, record, x_, y_);
    if (!sample) return {};
    const double coverage =
        sample->shape * Mask(record) * BlendIfWeight(grid_, record, sample->colour, backdrop) * factor;
    return LayerPaint(record, sample->colour, coverage);
}

// No blend-if, and fill multiplies like opacity whatever the mode.
Paint PixelWalk::AdjustmentPaint(const LayerRecord& layer, const Adjustment& adjustment, const Colour& backdrop,
                                 double factor) const {
    if (!adjustment.f) return {};
    const double coverage = Mask(layer) * factor;
    const double alpha = coverage * Opacity(layer) * Fill(layer);
    if (alpha == 0) return {};
    return {adjustment.f(backdrop), alpha, KindOfKey(layer.blendKey), 1};
}

Paint PixelWalk::LayerPaint(const LayerRecord& layer, const Colour& colour, double coverage) const {
    const BlendKind kind = KindOfKey(layer.blendKey);
    if (FoldsFill(kind)) {
        return {FoldedSource(grid_, kind, Fill(layer), colour), coverage * Opacity(layer), kind, Fill(layer)};
    }
    return {colour, coverage * Opacity(layer) * Fill(layer), kind, 1};
}

double PixelWalk::Mask(const LayerRecord& record) const { return MaskValue(grid_, record, x_, y_); }

const Adjustment* PixelWalk::AdjustmentAt(const Node& node) const {
    if (node.group) return nullptr;
    const auto found = adjustments_.find(node.record);
    return found == adjustments_.end() ? nullptr : &found->second;
}

void PixelWalk::Draw(Pixel& canvas, const Paint& paint) const {
    if (paint.alpha == 0) return;
    canvas = OnGrid(grid_, Over(grid_, canvas, paint));
}

// Where the alpha is 0 the colour cannot be seen, and stays as it was (0 in a composite).
void PixelWalk::Recolour(Pixel& clip, const Paint& paint) const {
    if (paint.alpha == 0 || clip.alpha == 0) return;
    clip = OnGrid(grid_, Recoloured(grid_, clip, paint));
}

}  // namespace composeref
