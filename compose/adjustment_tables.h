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

    // Cs = f(Cb) of one pixel: `backdrop` its colour levels on the document's grid (ColourChannels of
    // them), `grid` level / top for every level of it, `source` ColourChannels values 0..1. Safe to call
    // from several threads at once. A function never built writes nothing.
    void Apply(const std::uint16_t* backdrop, const double* grid, double* source) const noexcept {
        switch (form_) {
            case Form::Tables: return ApplyTables(backdrop, grid, source);
            case Form::Threshold: return ApplyThreshold(backdrop, source);
            case Form::HueRotation:
            case Form::Colorize: return ApplyHue(backdrop, grid, source);
            case Form::None: return;
        }
    }

    // Bytes of the colour tables that BuildColourTables fills: a table of doubles per table at depth 8,
    // where it is small; 0 for the other depths and kinds.
    static std::size_t ColourTableBytes(const AdjustmentSettings& settings) noexcept;

    // After Build, the tables' levels as colours, level / top, in `memory` (at least ColourTableBytes
    // bytes, aligned for double), which must outlive the function. False, and the function left
    // without them, for memory too small or misaligned, or a function with none to build.
    bool BuildColourTables(void* memory, std::size_t bytes) noexcept;

    // Bytes Chain takes for functions of tables like this one: a table per colour channel, and at depth 8
    // their colours after them.
    std::size_t ChainBytes() const noexcept;

    // f of `count` functions of tables of one model and depth applied one after another, functions[0]
    // first: each channel's table the composition of theirs, and at depth 8 its colours, in `memory`
    // (ChainBytes of the first, aligned for double), which must outlive the function. False, and the
    // function left as it was, for memory too small or misaligned or a function not of tables.
    bool Chain(const AdjustmentFunction* const* functions, int count, void* memory, std::size_t bytes) noexcept;

    // The form f takes: a table per channel, or per pixel threshold, hue rotation or colorize; None
    // before it is built.
    enum class Form : std::uint8_t { None, Tables, Threshold, HueRotation, Colorize };
    Form Kind() const noexcept { return form_; }

    // Whether what Apply gives is on the grid already (a table's level, black or white).
    bool OnGrid() const noexcept { return form_ == Form::Tables || form_ == Form::Threshold; }

    // A function that works channel by channel: channel c's level of each level, GridTop + 1 of them
    // (levels on the grid); none for the others.
    const std::uint16_t* Table(int channel) const noexcept { return form_ == Form::Tables ? tables_[channel] : nullptr; }

    // The same as colours, the grid's value level / top of each entry, once BuildColourTables made
    // them; none otherwise.
    const double* ColourTable(int channel) const noexcept { return colourTables_[channel]; }

    double HueTurn() const noexcept { return hueTurn_; }  // sixths of a turn, for hue rotation
    const ColorizeFactors& Colorizing() const noexcept { return colorize_; }

private:
    void ApplyTables(const std::uint16_t* backdrop, const double* grid, double* source) const noexcept {
        // A level past the grid's top reads the top's entry.
        const std::uint16_t most = static_cast<std::uint16_t>(top_);
        for (int c = 0; c < colours_; ++c) {
            const std::uint16_t level = tables_[c][backdrop[c] < most ? backdrop[c] : most];
            source[c] = grid[level < most ? level : most];
        }
    }
    void ApplyThreshold(const std::uint16_t* backdrop, double* source) const noexcept;
    void ApplyHue(const std::uint16_t* backdrop, const double* grid, double* source) const noexcept;

    Form form_ = Form::None;
    ColourModel model_ = ColourModel::Rgb;
    int colours_ = 3;
    int depth_ = 8;
    double top_ = 255.0;
    const std::uint16_t* tables_[4] = {};  // by colour channel; kinds with one table share it
    const double* colourTables_[4] = {};   // likewise
    int threshold_ = 0;
    double hueTurn_ = 0;  // sixths of a turn
    ColorizeFactors colorize_ = {};
};

}  // namespace imbrel
