// The source-over formula for every channel of a pixel at once, so that its alphas and weights are worked
// out once and its values stay in registers.
#include "compose/source_over.h"

#include "compose/grid_scale.h"

namespace imbrel {
namespace {

template <class V>
struct SourceOverKernel {
    SourceOverRow row;
    GridLanes<V> grid;
    V one;
    V opacity;
    V fill;

    [[gnu::always_inline]] void At(std::int32_t p) const noexcept {
        using lanes::Load;
        double* const alpha = row.canvas + row.colours * row.canvasStride + p;
        const V as = Load<V>(row.coverage + p) * opacity * fill;
        const V ab = Load<V>(alpha);
        const V ar = as + ab * (one - as);
        // The three weights are the same for every colour channel.
        const V source = as * (one - ab);
        const V blend = as * ab;
        const V backdrop = (one - as) * ab;
        const auto untouched = as == grid.zero;
        // Over an opaque backdrop the result is opaque, and a division by 1 changes nothing.
        const bool opaque = lanes::All(ar == one);
        for (int c = 0; c < row.colours; ++c) {
            double* const colour = row.canvas + c * row.canvasStride + p;
            const V cb = Load<V>(colour);
            V cr = source * Load<V>(row.source + c * row.sourceStride + p) +
                   blend * Load<V>(row.blend + c * row.blendStride + p) + backdrop * cb;
            if (!opaque) cr = cr / ar;
            lanes::Store<V>(colour, untouched ? cb : grid.OnGrid(cr));
        }
        lanes::Store<V>(alpha, untouched ? ab : grid.OnGrid(ar));
    }
};

struct SourceOverBody {
    SourceOverRow row;

    template <class V>
    [[gnu::always_inline]] SourceOverKernel<V> Prepare() const noexcept {
        using lanes::Splat;
        return {row, GridLanes<V>(GridOf(row.top)), Splat<V>(1), Splat<V>(row.opacity), Splat<V>(row.fill)};
    }
};

}  // namespace

void SourceOver(const SourceOverRow& row, Lanes lanes) noexcept {
    EachPixel(SourceOverBody{row}, row.pixels, lanes);
}

}  // namespace imbrel
