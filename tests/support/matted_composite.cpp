// The composite an editor stores with a negated layer count: its colour matted with white over its alpha.
#include <cmath>
#include <stdexcept>

#include "tests/support/document_writer.h"

namespace docwriter {
namespace {

Plane MattedWithWhite(const Plane& colour, const Plane& alpha, std::uint16_t depth) {
    const std::uint32_t top = depth == 16 ? 65535 : 255;
    std::vector<std::uint16_t> samples(colour.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint32_t c = colour[i];
        const std::uint32_t a = alpha[i];
        if (c > top || a > top) throw std::invalid_argument("docwriter: a sample above the document's depth");
        // c * a / top + (top - a), on the grid: the division is the only rounding.
        const double matted = (static_cast<double>(c) * a + static_cast<double>(top) * (top - a)) / top;
        samples[i] = static_cast<std::uint16_t>(std::nearbyint(matted));
    }
    if (depth == 16) return Plane(std::move(samples));
    return Plane(Bytes(samples.begin(), samples.end()));
}

}  // namespace

Document& Document::negateLayerCount(bool on) {
    negateLayerCount_ = on;
    return *this;
}

Document& Document::mattedComposite(const std::vector<Plane>& colours, const Plane& alpha) {
    if (depth_ != 8 && depth_ != 16) throw std::invalid_argument("docwriter: colour is matted at 8 or 16 bits");
    const std::size_t samples = std::size_t{rows_} * columns_;
    if (alpha.size() != samples) throw std::invalid_argument("docwriter: the alpha plane is not the image's size");
    composite.planes.clear();
    for (const Plane& colour : colours) {
        if (colour.size() != samples) throw std::invalid_argument("docwriter: a colour plane is not the image's size");
        composite.planes.push_back(MattedWithWhite(colour, alpha, depth_));
    }
    composite.planes.push_back(alpha);
    return negateLayerCount();
}

}  // namespace docwriter
