// Sample values of one channel, row after row, kept narrow unless 16-bit values are needed.
#include "tests/support/plane.h"

#include <utility>

namespace docwriter {

Plane::Plane(Bytes samples) : samples8_(std::move(samples)) {}

Plane::Plane(std::vector<std::uint16_t> samples) : samples16_(std::move(samples)), wide_(true) {}

Plane::Plane(std::initializer_list<std::uint16_t> samples) : samples16_(samples), wide_(true) {}

}  // namespace docwriter
