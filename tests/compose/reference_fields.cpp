// Reading a block's fields with every length checked against the bytes left.
#include "tests/compose/reference_fields.h"

#include <cstring>

namespace composeref {

bool FieldReader::NextAre(std::string_view bytes) const {
    // The length test comes first, so memcmp never reads past the data; after a failure Left() is
    // 0 and no non-empty text matches.
    return Left() >= bytes.size() && std::memcmp(data_.data() + at_, bytes.data(), bytes.size()) == 0;
}

float FieldReader::F32() {
    const std::uint32_t bits = U32();
    float value = 0;
    // Copies the bit pattern, since a cast would convert the number; a failed read gives bits 0,
    // hence 0.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string FieldReader::Text(std::uint64_t count) {
    if (!Fits(count)) return {};
    std::string text(reinterpret_cast<const char*>(data_.data() + at_), static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return text;
}

void FieldReader::Skip(std::uint64_t count) {
    if (Fits(count)) at_ += static_cast<std::size_t>(count);
}

std::uint32_t FieldReader::Take(std::size_t count) {
    if (!Fits(count)) return 0;
    std::uint32_t value = 0;
    // The first byte ends up highest: 01 02 gives 1, then 1 * 256 + 2 = 258.
    for (std::size_t i = 0; i < count; ++i) value = value << 8 | data_[at_ + i];
    at_ += count;
    return value;
}

bool FieldReader::Fits(std::uint64_t count) {
    // Comparing with what is left, not adding to at_, keeps a huge count from wrapping. ok_ is
    // never set back, so even a count of 0 fails afterwards.
    if (count > Left()) ok_ = false;
    return ok_;
}

}  // namespace composeref
