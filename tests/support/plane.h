// Sample values of one channel, row after row, kept narrow unless 16-bit values are needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/support/bytes.h"

namespace docwriter {

// The writer stores the low `depth` bits of each sample; at depth 1 a sample of 1 sets the bit.
class Plane {
public:
    Plane() = default;
    Plane(Bytes samples);
    Plane(std::vector<std::uint16_t> samples);
    Plane(std::initializer_list<std::uint16_t> samples);

    std::size_t size() const { return wide_ ? samples16_.size() : samples8_.size(); }
    bool empty() const { return size() == 0; }
    std::uint16_t operator[](std::size_t index) const {
        return wide_ ? samples16_[index] : samples8_[index];
    }
    // Null when the samples are held in the other width.
    const std::uint8_t* narrow() const { return wide_ ? nullptr : samples8_.data(); }
    const std::uint16_t* wide() const { return wide_ ? samples16_.data() : nullptr; }

private:
    Bytes samples8_;
    std::vector<std::uint16_t> samples16_;
    bool wide_ = false;
};

}  // namespace docwriter
