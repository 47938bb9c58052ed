// One document pixel composed by a walk over the group tree, bottom to top.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/compose/reference_adjustment.h"
#include "tests/compose/reference_pixel.h"
#include "tests/compose/reference_steps.h"
#include "tests/compose/reference_tree.h"

namespace composeref {

class PixelWalk {
public:
    PixelWalk(const Grid& grid, const Adjustments& adjustments, std::int32_t x, std::int32_t y)
        : grid_(grid), adjustments_(adjustments), x_(x), y_(y) {}

    // The level's elements drawn onto `canvas`; `start` is what their group started from, the
    // backdrop a knockout reaches down to.
    void DrawLevel(const std::vector<Node>& level, Pixel& canvas, const Pixel& start) const;

private:
    void DrawAlone(const Node& node, Pixel& canvas, const Pixel& start) const;
    void DrawGroup(const Node& group, Pixel& canvas) const;
    void DrawKnockout(const LayerRecord& layer, Pixel& canvas, const Pixel& start) const;
    void DrawClippingLayer(const ClippedRun& run, Pixel& canvas) const;
    void DrawClippedToLayer(const ClippedRun& run, Pixel& canvas) const;
    void DrawClippingGroup(const ClippedRun& run, Pixel& canvas) const;
    void DrawClippedToAdjustment(const ClippedRun& run, Pixel& canvas) const;
    // A layer or a clipped group onto the running composite, its coverage also times `factor`: an
    // adjustment layer with the alpha it finds kept, anything else by the usual rule.
    void DrawOnComposite(const Node& node, Pixel& canvas, double factor) const;

    // A group's elements on a transparent canvas.
    Pixel Isolated(const Node& group) const;
    // A layer's paint, or a clipped group's (its elements on transparent, drawn as one layer with
    // its fill left out), its coverage also times `factor`; `backdrop` is what blend-if weighs
    // against and what an adjustment adjusts.
    Paint PaintOf(const Node& node, const Colour& backdrop, double factor) const;
    // An adjustment's function of the backdrop within its mask, opacity and fill; nothing where it is passed over.
    Paint AdjustmentPaint(const LayerRecord& layer, const Adjustment& adjustment, const Colour& backdrop,
                          double factor) const;
    // Opacity and fill on a layer's coverage: into the alpha, or into the colour for the modes that fold fill.
    Paint LayerPaint(const LayerRecord& layer, const Colour& colour, double coverage) const;
    double Mask(const LayerRecord& record) const;
    // None for groups and for layers that are not adjustment layers.
    const Adjustment* AdjustmentAt(const Node& node) const;

    // A step onto the canvas, rounded; nothing happens where it draws nothing.
    void Draw(Pixel& canvas, const Paint& paint) const;
    // The paint mixed into the colour with the alpha kept; nothing happens where either alpha is 0.
    void Recolour(Pixel& clip, const Paint& paint) const;

    const Grid& grid_;
    const Adjustments& adjustments_;
    std::int32_t x_;
    std::int32_t y_;
};

}  // namespace composeref
