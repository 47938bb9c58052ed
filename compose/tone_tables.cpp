// The tone adjustments' formulas, evaluated once per level into their tables.
#include "compose/tone_tables.h"

#include <algorithm>
#include <cmath>

#include "compose/curve_spline.h"

namespace imbrel {
namespace {

// The settings' scale: 0..255 at every depth.
constexpr double kScale = 255.0;

// Entry k = entry(k) for every level k, the value clamped to the grid.
template <class Entry>
void Fill(int depth, std::uint16_t* table, Entry entry) noexcept {
    const int top = GridTop(depth);
    for (int k = 0; k <= top; ++k) {
        const double value = entry(k, static_cast<double>(top));
        table[k] = static_cast<std::uint16_t>(std::clamp(value, 0.0, static_cast<double>(top)));
    }
}

// A level's input on the settings' scale: u = k * 255 / s.
double Scaled(int k, double s) noexcept { return k * kScale / s; }

void FillIdentity(int depth, std::uint16_t* table) noexcept {
    Fill(depth, table, [](int k, double) { return static_cast<double>(k); });
}

}  // namespace

void FillInvertTable(int depth, std::uint16_t* table) noexcept {
    Fill(depth, table, [](int k, double s) { return s - k; });
}

// Both steps are floors, in integers.
void FillPosterizeTable(const PosterizeSettings& posterize, int depth, std::uint16_t* table) noexcept {
    const std::int64_t n = std::clamp<std::int64_t>(posterize.levels, 2, 255);
    Fill(depth, table, [n](int k, double s) {
        const std::int64_t top = static_cast<std::int64_t>(s);
        const std::int64_t step = k * n / (top + 1);
        return static_cast<double>(step * top / (n - 1));
    });
}

void FillLevelsTable(const LevelsRecord& record, int depth, std::uint16_t* table) noexcept {
    if (record.inputWhite <= record.inputBlack) {
        FillIdentity(depth, table);
        return;
    }
    const double ib = record.inputBlack;
    const double iw = record.inputWhite;
    const double ob = record.outputBlack;
    const double ow = record.outputWhite;
    const double gamma = std::clamp(record.gamma / 100.0, 0.01, 9.99);
    const bool twoStages = depth == 8;  // input range in integers first, then gamma and output
    Fill(depth, table, [=](int k, double s) {
        double x = std::clamp((Scaled(k, s) - ib) / (iw - ib), 0.0, 1.0);
        if (twoStages) x = std::nearbyint(255 * x) / 255;
        const double y = ob + (ow - ob) * std::pow(x, 1 / gamma);
        return std::nearbyint(y * s / kScale);
    });
}

void FillCurveTable(const Curve& curve, int depth, std::uint16_t* table) noexcept {
    if (curve.count == 0) {
        FillIdentity(depth, table);
        return;
    }
    const NaturalSpline spline(curve);
    Fill(depth, table, [&spline](int k, double s) {
        return std::nearbyint(std::clamp(spline.At(Scaled(k, s)), 0.0, kScale) * s / kScale);
    });
}

// Powers stand in for the transfer curve: 2.2 in colour, 1.75 in greyscale.
void FillExposureTable(const ExposureSettings& exposure, ColourModel model, int depth, std::uint16_t* table) noexcept {
    const double g = model == ColourModel::Grey ? 1.75 : 2.2;
    const double gain = std::pow(2.0, static_cast<double>(exposure.exposure));
    const double offset = exposure.offset;
    const double gamma = std::clamp(static_cast<double>(exposure.gamma), 0.01, 9.99);
    Fill(depth, table, [=](int k, double s) {
        const double v = k / s;
        const double lin = std::pow(v, g);
        const double z = std::pow(std::clamp(lin * gain + offset, 0.0, 1.0), 1 / gamma);
        return std::nearbyint(std::pow(z, 1 / g) * s);
    });
}

// The legacy form: brightness before the stretch for positive contrast, after it otherwise.
void FillBrightnessTable(const BrightnessSettings& brightness, int depth, std::uint16_t* table) noexcept {
    constexpr double m = 127;  // the stored mean is not used
    const double b = brightness.brightness;
    const double c = brightness.contrast;
    const bool eightBits = depth == 8;
    Fill(depth, table, [=](int k, double s) {
        const double u = Scaled(k, s);
        double y = 0;
        if (c > 0) {
            const double q = 1 / std::max(1 - c / 100, 1e-6);
            y = (u + b - m) * q + m;
        } else {
            const double q = 1 + c / 100;
            y = (u - m) * q + m + b;
        }
        return eightBits ? std::nearbyint(y) : std::nearbyint(std::clamp(y / kScale, 0.0, 1.0) * s);
    });
}

void ComposeTables(std::uint16_t* table, const std::uint16_t* after, int depth) noexcept {
    const int top = GridTop(depth);
    for (int k = 0; k <= top; ++k) table[k] = after[table[k]];
}

}  // namespace imbrel
