// Sample values of one channel, row after row, kept narrow unless 16-bit values or light levels are needed.
#include "tests/support/plane.h"

#include <stdexcept>
#include <utility>

namespace docwriter {

Plane::Plane(Bytes samples) : samples8_(std::move(samples)) {}

Plane::Plane(std::vector<std::uint16_t> samples) : samples16_(std::move(samples)), width_(Width::Wide) {}

Plane::Plane(std::initializer_list<std::uint16_t> samples) : samples16_(samples), width_(Width::Wide) {}

Plane::Plane(std::vector<float> levels) : levels_(std::move(levels)), width_(Width::Levels) {}

std::size_t Plane::size() const {
    switch (width_) {
        case Width::Narrow: return samples8_.size();
        case Width::Wide: return samples16_.size();
        case Width::Levels: return levels_.size();
    }
    return 0;
}

std::uint16_t Plane::operator[](std::size_t index) const {
    if (width_ == Width::Levels) throw std::logic_error("docwriter: light levels are not integer samples");
    return width_ == Width::Wide ? samples16_[index] : samples8_[index];
}

}  // namespace docwriter
