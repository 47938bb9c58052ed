// Sample values of one channel, row after row, kept narrow unless 16-bit values or light levels are needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/support/bytes.h"

namespace docwriter {

// The writer stores the low `depth` bits of each sample; at depth 1 a sample of 1 sets the bit.
// Light levels (floats, 1.0 the full value) are the samples of depth 32.
class Plane {
public:
    Plane() = default;
    Plane(Bytes samples);
    Plane(std::vector<std::uint16_t> samples);
    Plane(std::initializer_list<std::uint16_t> samples);
    Plane(std::vector<float> levels);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // A narrow or wide sample; light levels have no such value (std::logic_error).
    std::uint16_t operator[](std::size_t index) const;
    // Null when the samples are held in another width.
    const std::uint8_t* narrow() const { return width_ == Width::Narrow ? samples8_.data() : nullptr; }
    const std::uint16_t* wide() const { return width_ == Width::Wide ? samples16_.data() : nullptr; }
    const float* levels() const { return width_ == Width::Levels ? levels_.data() : nullptr; }
    // Whether the samples are light levels, also when there are none.
    bool holdsLevels() const { return width_ == Width::Levels; }

private:
    enum class Width { Narrow, Wide, Levels };

    Bytes samples8_;
    std::vector<std::uint16_t> samples16_;
    std::vector<float> levels_;
    Width width_ = Width::Narrow;
};

}  // namespace docwriter
