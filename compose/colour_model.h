// The colour models the compositor works in, and their colour channel counts.
#pragma once

#include <cstdint>

namespace imbrel {

enum class ColourModel : std::uint8_t { Grey, Rgb, Cmyk };

constexpr int ColourChannels(ColourModel model) noexcept {
    return model == ColourModel::Grey ? 1 : model == ColourModel::Rgb ? 3 : 4;
}

constexpr int kMostColours = ColourChannels(ColourModel::Cmyk);

}  // namespace imbrel
