// Lab to sRGB through tables of what each stored value contributes and the byte scale of the
// transfer curve: no power per pixel.
#include "pixels/lab_conversion.h"

#include <cstdint>

#include "rows/level_bytes.h"

namespace imbrel {
namespace {

// The D50 white the colours are relative to (its Y is 1).
constexpr double kWhiteX = 0.9642;
constexpr double kWhiteZ = 0.8249;
// D50 XYZ to linear sRGB, adapted to the D65 white of sRGB by the Bradford transform.
constexpr double kToLinearSrgb[3][3] = {
    {3.1338561, -1.6168667, -0.4906146},
    {-0.9787684, 1.9161415, 0.0334540},
    {0.0719453, -0.2289914, 1.4052427},
};
constexpr double kEdge = 6.0 / 29.0;

// The inverse of the companding of L*a*b*: a cube, straight near black.
double Expanded(double t) noexcept { return t > kEdge ? t * t * t : 3 * kEdge * kEdge * (t - 4.0 / 29.0); }

struct StoredLab {
    double l;
    double a;
    double b;
};

StoredLab Stored8(std::int32_t v) noexcept { return {v * 100.0 / 255, v - 128.0, v - 128.0}; }
StoredLab Stored16(std::int32_t v) noexcept { return {v * 100.0 / 65535, (v - 32768.0) / 256, (v - 32768.0) / 256}; }

// The parts of the conversion that depend on one stored value alone, for each value of a depth.
template <std::int32_t Values>
struct ValueParts {
    explicit ValueParts(StoredLab (*stored)(std::int32_t)) noexcept {
        for (std::int32_t v = 0; v < Values; ++v) {
            const StoredLab lab = stored(v);
            fy[v] = (lab.l + 16) / 116;
            aPart[v] = lab.a / 500;
            bPart[v] = lab.b / 200;
        }
    }
    double fy[Values];     // (L* + 16) / 116
    double aPart[Values];  // a* / 500
    double bPart[Values];  // b* / 200
};

const ValueParts<256>& Parts8() noexcept {
    static const ValueParts<256> parts(Stored8);
    return parts;
}

const ValueParts<65536>& Parts16() noexcept {
    static const ValueParts<65536> parts(Stored16);
    return parts;
}

template <std::int32_t Values>
void ToSrgb(const ValueParts<Values>& parts, const LevelBytes& bytes, std::int32_t l, std::int32_t a,
            std::int32_t b, std::uint8_t* rgb) noexcept {
    const double fy = parts.fy[l];
    const double x = kWhiteX * Expanded(fy + parts.aPart[a]);
    const double y = Expanded(fy);
    const double z = kWhiteZ * Expanded(fy - parts.bPart[b]);
    for (int c = 0; c < 3; ++c) {
        rgb[c] = bytes(kToLinearSrgb[c][0] * x + kToLinearSrgb[c][1] * y + kToLinearSrgb[c][2] * z);
    }
}

std::int32_t Staged(const std::uint8_t* value) noexcept { return value[0] | value[1] << 8; }

}  // namespace

void ConvertLabRows(const PixelFrame& frame) noexcept {
    if (frame.step < 3) return;
    const LevelBytes& bytes = LevelBytes::Of(LevelKind::Colour);
    for (std::int32_t row = 0; row < frame.rows; ++row) {
        std::uint8_t* pixel = frame.block + static_cast<std::size_t>(row) * frame.rowBytes;
        if (frame.labSamples == nullptr) {
            const ValueParts<256>& parts = Parts8();
            for (std::int32_t x = 0; x < frame.columns; ++x, pixel += frame.step) {
                ToSrgb(parts, bytes, pixel[0], pixel[1], pixel[2], pixel);
            }
            continue;
        }
        const ValueParts<65536>& parts = Parts16();
        const std::uint8_t* staged =
            frame.labSamples + static_cast<std::size_t>(row) * frame.columns * kStagedLabBytes;
        for (std::int32_t x = 0; x < frame.columns; ++x, pixel += frame.step, staged += kStagedLabBytes) {
            ToSrgb(parts, bytes, Staged(staged), Staged(staged + 2), Staged(staged + 4), pixel);
        }
    }
}

}  // namespace imbrel
