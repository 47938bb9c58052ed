// The function f of one adjustment layer, built once per layer and import, applied over spans of
// the compositor's canvas: Cs = f(Cb).
#pragma once

#include <cstddef>
#include <cstdint>

#include "compose/adjustment_settings.h"
#include "compose/colour_model.h"
#include "compose/hexcone.h"

namespace imbrel {

class AdjustmentFunction {
public:
    // Bytes of table memory the layer's function takes: a table of GridTop(depth) + 1 levels per
    // colour channel and one for the composite (levels, curves), or one for every channel (the
    // other tone kinds); 0 for threshold and hue/saturation, which work per pixel, and for a layer
    // passed over.
    static std::size_t TableBytes(const AdjustmentSettings& settings) noexcept;

    // Builds f for an applied or approximate layer (`settings` as ReadAdjustment gives them), its
    // tables in `memory` (at least TableBytes(settings) bytes, aligned for std::uint16_t), which
    // must outlive the function and is not written to afterwards. False, and the function left as
    // it was, for a layer passed over or memory too small or misaligned.
    bool Build(const AdjustmentSettings& settings, void* memory, std::size_t bytes) noexcept;

    // Cs = f(Cb) over `pixels` pixels. `backdrop`: interleaved levels on the document's grid, the
    // colours then the alpha (ColourChannels + 1 per pixel; the alpha is not read). `source`:
    // ColourChannels doubles 0..1 per pixel, interleaved. Safe to call from several threads at once.
    // A function never built writes nothing.
    void Apply(const std::uint16_t* backdrop, double* source, std::int32_t pixels) const noexcept;

private:
    enum class Form : std::uint8_t { None, Tables, Threshold, HueRotation, Colorize };

    void ApplyTables(const std::uint16_t* backdrop, double* source, std::int32_t pixels) const noexcept;
    void ApplyThreshold(const std::uint16_t* backdrop, double* source, std::int32_t pixels) const noexcept;
    void ApplyHue(const std::uint16_t* backdrop, double* source, std::int32_t pixels) const noexcept;

    Form form_ = Form::None;
    ColourModel model_ = ColourModel::Rgb;
    int depth_ = 8;
    double top_ = 255.0;
    const std::uint16_t* tables_[4] = {};  // by colour channel; kinds with one table share it
    int threshold_ = 0;
    double hueTurn_ = 0;  // sixths of a turn
    ColorizeFactors colorize_ = {};
};

}  // namespace imbrel
