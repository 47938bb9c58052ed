// Lab to sRGB through tables of what each stored value contributes and the byte scale of the
// transfer curve: no power per pixel.
#include "pixels/lab_conversion.h"

#include <algorithm>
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
double Expanded(double t) noexcept {
    // Both worked out, then one chosen: no branch in the loop.
    const double cube = t * t * t;
    const double line = 3 * kEdge * kEdge * (t - 4.0 / 29.0);
    return t > kEdge ? cube : line;
}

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

// A run of pixels in three passes: the tables' parts gathered, then the colour worked out in a
// straight loop the compiler may vectorise, then the bytes looked up.
constexpr std::int32_t kRun = 64;

struct Run {
    double fx[kRun];
    double fy[kRun];
    double fz[kRun];
    double linear[3][kRun];
};

template <std::int32_t Values>
void Gather(const ValueParts<Values>& parts, std::int32_t i, std::int32_t l, std::int32_t a, std::int32_t b,
            Run& run) noexcept {
    const double fy = parts.fy[l];
    run.fx[i] = fy + parts.aPart[a];
    run.fy[i] = fy;
    run.fz[i] = fy - parts.bPart[b];
}

void ToLinear(Run& run, std::int32_t count) noexcept {
    for (std::int32_t i = 0; i < count; ++i) {
        const double x = kWhiteX * Expanded(run.fx[i]);
        const double y = Expanded(run.fy[i]);
        const double z = kWhiteZ * Expanded(run.fz[i]);
        run.linear[0][i] = kToLinearSrgb[0][0] * x + kToLinearSrgb[0][1] * y + kToLinearSrgb[0][2] * z;
        run.linear[1][i] = kToLinearSrgb[1][0] * x + kToLinearSrgb[1][1] * y + kToLinearSrgb[1][2] * z;
        run.linear[2][i] = kToLinearSrgb[2][0] * x + kToLinearSrgb[2][1] * y + kToLinearSrgb[2][2] * z;
    }
}

void ToBytes(const Run& run, std::int32_t count, std::uint8_t* pixel, std::int32_t step) noexcept {
    const LevelBytes& bytes = LevelBytes::Of(LevelKind::Colour);
    for (std::int32_t i = 0; i < count; ++i, pixel += step) {
        for (int c = 0; c < 3; ++c) pixel[c] = bytes(run.linear[c][i]);
    }
}

std::int32_t Staged(const std::uint8_t* value) noexcept { return value[0] | value[1] << 8; }

void ConvertRow(std::uint8_t* pixel, const std::uint8_t* staged, std::int32_t columns, std::int32_t step) noexcept {
    Run run;
    for (std::int32_t first = 0; first < columns; first += kRun) {
        const std::int32_t count = std::min(kRun, columns - first);
        std::uint8_t* const start = pixel + static_cast<std::size_t>(first) * step;
        if (staged == nullptr) {
            const ValueParts<256>& parts = Parts8();
            const std::uint8_t* p = start;
            for (std::int32_t i = 0; i < count; ++i, p += step) Gather(parts, i, p[0], p[1], p[2], run);
        } else {
            const ValueParts<65536>& parts = Parts16();
            const std::uint8_t* v = staged + static_cast<std::size_t>(first) * kStagedLabBytes;
            for (std::int32_t i = 0; i < count; ++i, v += kStagedLabBytes) {
                Gather(parts, i, Staged(v), Staged(v + 2), Staged(v + 4), run);
            }
        }
        ToLinear(run, count);
        ToBytes(run, count, start, step);
    }
}

}  // namespace

void ConvertLabRows(const PixelFrame& frame) noexcept {
    if (frame.step < 3) return;
    for (std::int32_t row = 0; row < frame.rows; ++row) {
        std::uint8_t* const pixels = frame.block + static_cast<std::size_t>(row) * frame.rowBytes;
        const std::uint8_t* const staged =
            frame.labSamples == nullptr
                ? nullptr
                : frame.labSamples + static_cast<std::size_t>(row) * frame.columns * kStagedLabBytes;
        ConvertRow(pixels, staged, frame.columns, frame.step);
    }
}

}  // namespace imbrel
