// Brightness/contrast in its legacy form: brightness added before the stretch of a positive contrast
// and after the squeeze of a negative one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/compose/reference_adjust_kinds.h"
#include "tests/compose/reference_fields.h"

namespace composeref {
namespace {

constexpr std::uint32_t kDescriptorVersion = 16;

struct Legacy {
    double brightness = 0;
    double contrast = 0;
};

// A descriptor's key or class identifier: a length and its bytes, four of them when the length is 0.
std::string Identifier(FieldReader& in) {
    const std::uint32_t length = in.U32();
    return in.Text(length == 0 ? 4 : length);
}

// The settings descriptor walked until "useLegacy", "Brgh" and "Cntr" are found, the first of each
// standing. None when it says the modern form or cannot say: another version, a length past the
// end, a value of a type whose size is not known, or an item missing.
std::optional<Legacy> LegacySettings(const docwriter::Bytes& data) {
    FieldReader in(data);
    if (in.U32() != kDescriptorVersion) return std::nullopt;
    in.Skip(std::uint64_t{in.U32()} * 2);  // the name's UTF-16 units
    Identifier(in);                        // the class
    const std::uint32_t items = in.U32();
    std::optional<bool> useLegacy;
    std::optional<std::int32_t> brightness;
    std::optional<std::int32_t> contrast;
    for (std::uint32_t i = 0; i < items && in.Ok() && !(useLegacy && brightness && contrast); ++i) {
        const std::string key = Identifier(in);
        const std::string type = in.Text(4);
        if (type == "long") {
            const std::int32_t value = in.I32();
            if (key == "Brgh" && !brightness) brightness = value;
            if (key == "Cntr" && !contrast) contrast = value;
        } else if (type == "bool") {
            const bool value = in.U8() != 0;
            if (key == "useLegacy" && !useLegacy) useLegacy = value;
        } else {
            return std::nullopt;
        }
    }
    if (!in.Ok() || !useLegacy || !*useLegacy || !brightness || !contrast) return std::nullopt;
    return Legacy{static_cast<double>(*brightness), static_cast<double>(*contrast)};
}

// B, C, the mean (127 in every document, and not used) and the Lab-only flag.
std::optional<Legacy> FixedFields(const docwriter::Bytes& data) {
    FieldReader in(data);
    const double brightness = in.I16();
    const double contrast = in.I16();
    in.U16();
    in.U8();
    if (!in.Ok()) return std::nullopt;
    return Legacy{brightness, contrast};
}

LevelTable LegacyTable(const Grid& grid, const Legacy& settings) {
    const double b = settings.brightness;
    const double c = settings.contrast;
    const double m = 127;
    return TableOf(grid, [&](std::uint32_t level) {
        const double u = ScaleInput(grid, level);
        double y = 0;
        if (c > 0) {
            const double q = 1 / std::max(1 - c / 100, 1e-6);
            y = (u + b - m) * q + m;
        } else {
            const double q = 1 + c / 100;
            y = (u - m) * q + m + b;
        }
        if (grid.top == 255) return std::clamp(std::nearbyint(y), 0.0, 255.0);
        return std::nearbyint(std::clamp(y / 255, 0.0, 1.0) * 65535);
    });
}

}  // namespace

Adjustment BrightnessAdjustment(const Grid& grid, const docwriter::Bytes* descriptor, const docwriter::Bytes* fields) {
    std::optional<Legacy> settings;
    if (descriptor != nullptr) {
        settings = LegacySettings(*descriptor);
        if (!settings) return PassedOver("adjustment-brightness-modern");
    } else {
        settings = FixedFields(*fields);
        if (!settings) return Malformed();
    }
    return {{}, TablesFunction(grid, {}, LegacyTable(grid, *settings))};
}

}  // namespace composeref
