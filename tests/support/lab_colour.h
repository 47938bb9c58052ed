// What a stored Lab colour becomes as sRGB bytes, worked out from the formula itself.
#pragma once

#include <array>
#include <cstdint>

#include "tests/support/light_levels.h"

namespace docwriter {

struct LabColour {
    double l;  // L*, 0..100
    double a;  // a*
    double b;  // b*
};

// The colour stored values of `depth` bits (8 or 16) stand for.
inline LabColour StoredLab(std::uint32_t l, std::uint32_t a, std::uint32_t b, std::uint16_t depth) {
    if (depth == 16) return {l * 100.0 / 65535, (a - 32768.0) / 256, (b - 32768.0) / 256};
    return {l * 100.0 / 255, a - 128.0, b - 128.0};
}

// Linear sRGB, unclamped: CIE L*a*b* relative to the D50 white, to XYZ, then through the
// Bradford-adapted matrix.
inline std::array<double, 3> LabToLinearSrgb(const LabColour& lab) {
    constexpr double kEdge = 6.0 / 29.0;
    auto g = [](double t) { return t > kEdge ? t * t * t : 3 * kEdge * kEdge * (t - 4.0 / 29.0); };
    const double fy = (lab.l + 16) / 116;
    const double fx = fy + lab.a / 500;
    const double fz = fy - lab.b / 200;
    const double x = 0.9642 * g(fx);
    const double y = g(fy);
    const double z = 0.8249 * g(fz);
    return {3.1338561 * x + -1.6168667 * y + -0.4906146 * z, -0.9787684 * x + 1.9161415 * y + 0.0334540 * z,
            0.0719453 * x + -0.2289914 * y + 1.4052427 * z};
}

// Each component clamped to 0..1, through the sRGB curve, 255 times it rounded.
inline std::array<std::uint8_t, 3> LabToSrgbBytes(const LabColour& lab) {
    const std::array<double, 3> linear = LabToLinearSrgb(lab);
    std::array<std::uint8_t, 3> bytes{};
    for (int c = 0; c < 3; ++c) bytes[c] = static_cast<std::uint8_t>(LevelByte(linear[c], true));
    return bytes;
}

}  // namespace docwriter
