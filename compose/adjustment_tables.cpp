// Builds an adjustment layer's tables in the caller's memory and applies f.
#include "compose/adjustment_tables.h"

#include <algorithm>
#include <iterator>

#include "compose/tone_tables.h"

namespace imbrel {
namespace {

// Levels and curves in colour: one table per channel, composed with the composite's, which is
// built last, in the table after them.
int TableCount(const AdjustmentSettings& settings) noexcept {
    if (settings.Status() == AdjustmentStatus::PassedOver) return 0;
    switch (settings.kind) {
        case AdjustmentKind::Levels:
        case AdjustmentKind::Curves:
            return settings.model == ColourModel::Grey ? 1 : ColourChannels(settings.model) + 1;
        case AdjustmentKind::Exposure:
        case AdjustmentKind::BrightnessContrast:
        case AdjustmentKind::Posterize:
        case AdjustmentKind::Invert: return 1;
        default: return 0;
    }
}

std::size_t TableEntries(int depth) noexcept { return static_cast<std::size_t>(GridTop(depth)) + 1; }

// A colour table per channel table: one per colour channel where each has its own, else one.
int ColourTableCount(const AdjustmentSettings& settings) noexcept {
    if (settings.depth != 8) return 0;
    const int count = TableCount(settings);
    return count > 1 ? ColourChannels(settings.model) : count;
}

// Per-channel tables from `fill(index, table)` for indices 1..colours, each followed by the
// composite's (index 0); greyscale takes index 1 alone.
template <class FillIndex>
void FillByChannel(const AdjustmentSettings& settings, std::uint16_t* tables, FillIndex fill) noexcept {
    const std::size_t entries = TableEntries(settings.depth);
    if (settings.model == ColourModel::Grey) {
        fill(1, tables);
        return;
    }
    const int colours = ColourChannels(settings.model);
    std::uint16_t* composite = tables + colours * entries;
    fill(0, composite);
    for (int channel = 0; channel < colours; ++channel) {
        std::uint16_t* table = tables + channel * entries;
        fill(channel + 1, table);
        ComposeTables(table, composite, settings.depth);
    }
}

void FillTables(const AdjustmentSettings& settings, std::uint16_t* tables) noexcept {
    const int depth = settings.depth;
    switch (settings.kind) {
        case AdjustmentKind::Levels:
            FillByChannel(settings, tables, [&settings, depth](int index, std::uint16_t* table) {
                FillLevelsTable(settings.levels.records[index], depth, table);
            });
            break;
        case AdjustmentKind::Curves:
            FillByChannel(settings, tables, [&settings, depth](int index, std::uint16_t* table) {
                FillCurveTable(settings.curves.curves[index], depth, table);
            });
            break;
        case AdjustmentKind::Exposure: FillExposureTable(settings.exposure, settings.model, depth, tables); break;
        case AdjustmentKind::BrightnessContrast: FillBrightnessTable(settings.brightness, depth, tables); break;
        case AdjustmentKind::Posterize: FillPosterizeTable(settings.posterize, depth, tables); break;
        default: FillInvertTable(depth, tables); break;
    }
}

// The colorize hue in sixths of a turn: degrees mod 360 in integers, then / 60.
ColorizeFactors ColorizeFactorsOf(const HueSettings& hue) noexcept {
    const int degrees = ((hue.colorizeHue % 360) + 360) % 360;
    return {degrees / 60.0, hue.colorizeSaturation / 100.0, hue.colorizeLightness / 100.0};
}

}  // namespace

std::size_t AdjustmentFunction::TableBytes(const AdjustmentSettings& settings) noexcept {
    return TableCount(settings) * TableEntries(settings.depth) * sizeof(std::uint16_t);
}

std::size_t AdjustmentFunction::ColourTableBytes(const AdjustmentSettings& settings) noexcept {
    return ColourTableCount(settings) * TableEntries(settings.depth) * sizeof(double);
}

bool AdjustmentFunction::Build(const AdjustmentSettings& settings, void* memory, std::size_t bytes) noexcept {
    if (settings.Status() == AdjustmentStatus::PassedOver) return false;
    const int count = TableCount(settings);
    if (count > 0) {
        const bool aligned = reinterpret_cast<std::uintptr_t>(memory) % alignof(std::uint16_t) == 0;
        if (memory == nullptr || !aligned || bytes < TableBytes(settings)) return false;
    }
    std::uint16_t* tables = static_cast<std::uint16_t*>(memory);
    const int colours = ColourChannels(settings.model);
    switch (settings.kind) {
        case AdjustmentKind::Threshold:
            form_ = Form::Threshold;
            threshold_ = settings.threshold.level;
            break;
        case AdjustmentKind::HueSaturation:
            form_ = settings.hue.colorize ? Form::Colorize : Form::HueRotation;
            hueTurn_ = settings.hue.hue / 60.0;
            colorize_ = ColorizeFactorsOf(settings.hue);
            break;
        default:
            form_ = Form::Tables;
            FillTables(settings, tables);
            // One table per channel, or one for all of them.
            for (int channel = 0; channel < colours; ++channel) {
                tables_[channel] = count > 1 ? tables + channel * TableEntries(settings.depth) : tables;
            }
            break;
    }
    model_ = settings.model;
    colours_ = colours;
    depth_ = settings.depth;
    top_ = GridTop(settings.depth);
    std::fill(std::begin(colourTables_), std::end(colourTables_), nullptr);
    return true;
}

bool AdjustmentFunction::BuildColourTables(void* memory, std::size_t bytes) noexcept {
    if (form_ != Form::Tables || depth_ != 8) return false;
    const std::size_t entries = TableEntries(depth_);
    // The channels share one table, or each has its own.
    const bool shared = tables_[colours_ - 1] == tables_[0];
    const int count = shared ? 1 : colours_;
    const bool aligned = reinterpret_cast<std::uintptr_t>(memory) % alignof(double) == 0;
    if (memory == nullptr || !aligned || bytes < count * entries * sizeof(double)) return false;
    double* const colours = static_cast<double*>(memory);
    // A level past the grid's top reads as the top, as ApplyTables takes it; level / top is what the
    // compositor's table of levels holds for it.
    const auto most = static_cast<std::uint16_t>(top_);
    for (int table = 0; table < count; ++table) {
        for (std::size_t level = 0; level < entries; ++level) {
            const std::uint16_t entry = tables_[table][level];
            colours[table * entries + level] = static_cast<std::int32_t>(entry < most ? entry : most) / top_;
        }
    }
    for (int channel = 0; channel < colours_; ++channel) {
        colourTables_[channel] = colours + (shared ? 0 : channel) * entries;
    }
    return true;
}

// The luminance against the level t: integers at 8 bits in colour, double precision otherwise with
// a margin for levels that sit on t exactly.
void AdjustmentFunction::ApplyThreshold(const std::uint16_t* in, double* source) const noexcept {
    const double t = threshold_;
    bool white = false;
    if (model_ == ColourModel::Grey) {
        white = in[0] * 255.0 / top_ >= t - 1e-9;
    } else if (depth_ == 8) {
        white = (30 * in[0] + 59 * in[1] + 11 * in[2] + 50) / 100 >= threshold_;
    } else {
        white = (0.30 * in[0] + 0.59 * in[1] + 0.11 * in[2]) * 255 / 65535 >= t - 1e-9;
    }
    std::fill(source, source + colours_, white ? 1.0 : 0.0);
}

void AdjustmentFunction::ApplyHue(const std::uint16_t* in, const double* grid, double* source) const noexcept {
    const double rgb[3] = {grid[in[0]], grid[in[1]], grid[in[2]]};
    if (form_ == Form::Colorize) {
        Colorize(rgb, colorize_, source);
    } else {
        RotateHue(rgb, hueTurn_, source);
    }
}

std::size_t AdjustmentFunction::ChainBytes() const noexcept {
    const std::size_t entries = TableEntries(depth_);
    return colours_ * entries * (sizeof(std::uint16_t) + (depth_ == 8 ? sizeof(double) : 0));
}

bool AdjustmentFunction::Chain(const AdjustmentFunction* const* functions, int count, void* memory,
                               std::size_t bytes) noexcept {
    if (count < 1) return false;
    const AdjustmentFunction& first = *functions[0];
    for (int k = 0; k < count; ++k) {
        const AdjustmentFunction& function = *functions[k];
        if (function.form_ != Form::Tables || function.colours_ != first.colours_ || function.depth_ != first.depth_) {
            return false;
        }
    }
    const bool aligned = reinterpret_cast<std::uintptr_t>(memory) % alignof(double) == 0;
    if (memory == nullptr || !aligned || bytes < first.ChainBytes()) return false;
    const std::size_t entries = TableEntries(first.depth_);
    const auto most = static_cast<std::uint16_t>(first.top_);
    auto* const tables = static_cast<std::uint16_t*>(memory);
    for (int c = 0; c < first.colours_; ++c) {
        std::uint16_t* const table = tables + c * entries;
        // Each table's entry past the top reads as the top, as ApplyTables takes it.
        for (std::size_t level = 0; level < entries; ++level) {
            auto entry = static_cast<std::uint16_t>(level);
            for (int k = 0; k < count; ++k) entry = std::min(functions[k]->tables_[c][entry], most);
            table[level] = entry;
        }
    }
    *this = first;
    for (int c = 0; c < colours_; ++c) tables_[c] = tables + c * entries;
    std::fill(std::begin(colourTables_), std::end(colourTables_), nullptr);
    if (depth_ == 8) BuildColourTables(tables + colours_ * entries, colours_ * entries * sizeof(double));
    return true;
}

}  // namespace imbrel
