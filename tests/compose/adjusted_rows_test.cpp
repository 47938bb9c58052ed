// Adjustment layers drawn four pixels at a time give the bits of the per-pixel code, for every form of
// function, colour model and depth, with and without tables of colours, wherever a row ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compose/adjustment_tables.h"
#include "compose/row_compositing.h"
#include "tests/compose/adjustment_fixture.h"
#include "tests/support/adjustment_blocks.h"

namespace compose_test {
namespace {

using docwriter::Bytes;
using imbrel::AdjustmentFunction;
using imbrel::ColourModel;
using imbrel::FourCharKey;
using imbrel::Lanes;

// One case of the test: `what` names it in failure traces, `key` selects the kind of adjustment,
// and `data` is the block's bytes, held by value because the writers that produce them are gone
// once Layers() returns.
struct Layer {
    const char* what;
    std::uint32_t key;
    Bytes data;
};

// Covers functions with tables per channel, with one shared table, and without tables. The hue
// blocks are built by copying: `back` and `pastATurn` start from `turned` and change the angle
// alone, while `lightened` keeps the saturation of 60 set in `darkened`. A field added to a source
// block before its copy therefore reaches the later cases too.
std::vector<Layer> Layers() {
    const docwriter::CurvesBlock curves = docwriter::CompositeAndFirstChannelCurves();
    docwriter::HueBlock turned;
    turned.hue = 40;
    docwriter::HueBlock back = turned;
    back.hue = -170;
    docwriter::HueBlock pastATurn = turned;
    pastATurn.hue = 400;
    docwriter::HueBlock darkened;
    darkened.colorize = 1;
    darkened.colorizeHue = 200;
    darkened.colorizeSaturation = 60;
    darkened.colorizeLightness = -20;
    docwriter::HueBlock lightened = darkened;
    lightened.colorizeHue = 30;
    lightened.colorizeLightness = 35;
    return {
        {"curves, a table per channel", FourCharKey("Acrv"), curves.data()},
        {"posterize, one table", FourCharKey("Apos"), docwriter::LevelBlock{5}.data()},
        {"threshold", FourCharKey("Athr"), docwriter::LevelBlock{128}.data()},
        {"hue turned forward", FourCharKey("Ahue"), turned.data()},
        {"hue turned back", FourCharKey("Ahue"), back.data()},
        {"hue turned past a whole turn", FourCharKey("Ahue"), pastATurn.data()},
        {"colorize darker", FourCharKey("Ahue"), darkened.data()},
        {"colorize lighter", FourCharKey("Ahue"), lightened.data()},
    };
}

// A layer's function in memory of its own, with its tables of colours where asked and it has them.
struct Built {
    // Doubles rather than bytes, so that the start is aligned for the tables. The vector must not
    // be resized after Build, which hands its address to `function`.
    std::vector<double> memory;
    std::vector<double> colourMemory;
    AdjustmentFunction function;
    bool built = false;
};

// Results go to `out` because ASSERT_TRUE needs a function returning void, and because the memory
// then stays where the function was given it.
void Build(const imbrel::AdjustmentSettings& settings, bool colourTables, Built& out) {
    // The extra element rounds the size up and keeps the vector from being empty: a single 8-bit
    // table of 512 bytes gets 65 doubles, and a function without tables still gets one.
    out.memory.resize(AdjustmentFunction::TableBytes(settings) / sizeof(double) + 1);
    out.colourMemory.resize(AdjustmentFunction::ColourTableBytes(settings) / sizeof(double) + 1);
    out.built = out.function.Build(settings, out.memory.data(), out.memory.size() * sizeof(double));
    // Kinds without colour tables report 0 bytes and refuse to build them, so asking there would
    // fail the assertion. The order matters as well: colour tables can only follow a successful
    // Build.
    if (out.built && colourTables && AdjustmentFunction::ColourTableBytes(settings) > 0) {
        ASSERT_TRUE(out.function.BuildColourTables(out.colourMemory.data(), out.colourMemory.size() * sizeof(double)));
    }
}

// A row of a canvas: colours on the grid and off it, 0 and 1 among them; alpha and coverage mostly 1, else
// 0, on the grid or off it, so that runs of four pixels drawn wholly meet the others.
struct Row {
    // Stored plane by plane: the row's values for each colour in turn, then its alpha. With 3
    // colours and 64 pixels, the alpha of pixel 5 is element 3 x 64 + 5 = 197.
    std::vector<double> canvas;
    std::vector<double> coverage;
};

// Makes a repeatable row: equal arguments give equal values, so a failure can be run again. With 0
// pixels both vectors are empty.
Row RowOf(int colours, double top, std::int32_t pixels, std::uint32_t seed) {
    std::uint32_t state = seed * 2654435761u + 1u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped. What
        // is left lies below 2^24.
        return state >> 8;
    };
    // Chooses the sort of value from `pick`: 18 is an even multiple of 9 and gives 0, 27 an odd
    // one and gives 1, 8 gives 8 / 1000003, which lies between grid levels, and 5 draws a further
    // number for a level on the grid.
    auto value = [&](std::uint32_t pick) {
        if (pick % 9 == 0) return pick % 2 == 0 ? 0.0 : 1.0;
        if (pick % 4 == 0) return (pick % 1000003) / 1000003.0;
        // The modulus is one more than the top level, so that the top level itself can be drawn.
        return static_cast<double>(next() % (static_cast<std::uint32_t>(top) + 1)) / top;
    };
    Row row;
    const auto n = static_cast<std::size_t>(pixels);
    row.canvas.resize((colours + 1) * n);
    row.coverage.resize(n);
    for (std::size_t i = 0; i < colours * n; ++i) row.canvas[i] = value(next());
    for (std::size_t p = 0; p < n; ++p) {
        const std::uint32_t alpha = next();
        const std::uint32_t coverage = next();
        // Two draws in three give exactly 1. The others pass through value(), which can also
        // return 0, 1 or a fraction.
        row.canvas[colours * n + p] = alpha % 3 != 0 ? 1.0 : value(alpha);
        row.coverage[p] = coverage % 3 != 0 ? 1.0 : value(coverage);
    }
    return row;
}

// Compares the stored bytes, which is stricter than ==: 0.0 and -0.0 differ, and a NaN equals an
// identical NaN. Empty vectors are settled first, since their data() may be null and memcmp must
// not be given null.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TEST(AdjustedRows, EveryLaneCountGivesTheBitsOfOnePixelAtATime) {
    // The first drawing has both factors at 1; the others lower one each, to 0.6 and to 200 / 255,
    // so that blending by a fraction is compared as well.
    const imbrel::Drawing drawings[] = {
        {imbrel::BlendMode::Normal, 1.0, 1.0, false},
        {imbrel::BlendMode::PassThrough, 0.6, 1.0, false},
        {imbrel::BlendMode::Normal, 1.0, 200 / 255.0, false},
    };
    for (const int depth : {8, 16}) {
        const double top = depth == 8 ? 255.0 : 65535.0;
        // `format` keeps a pointer to these values, so they must outlive it. They come from the
        // same division as the grid values in RowOf, so a canvas value on the grid equals its
        // entry to the last bit.
        std::vector<double> levels(static_cast<std::size_t>(top) + 1);
        for (std::size_t level = 0; level < levels.size(); ++level) levels[level] = static_cast<double>(level) / top;
        for (const ColourModel model : {ColourModel::Grey, ColourModel::Rgb, ColourModel::Cmyk}) {
            const int colours = imbrel::ColourChannels(model);
            const imbrel::RowFormat format{model, colours, top, levels.data()};
            for (const Layer& layer : Layers()) {
                const imbrel::AdjustmentSettings settings = Read({{layer.key, layer.data}}, model, depth);
                // Where a function has no colour tables, both rounds run alike.
                for (const bool colourTables : {true, false}) {
                    Built built;
                    Build(settings, colourTables, built);
                    if (!built.built) continue;  // passed over in this model or depth
                    // Lengths around groups of four: none, fewer than one group, exactly one, one
                    // and a remainder, and longer rows such as 131 = 32 x 4 + 3.
                    for (const std::int32_t pixels : {0, 1, 3, 4, 5, 63, 64, 65, 131}) {
                        SCOPED_TRACE(std::string(layer.what) + ", depth " + std::to_string(depth) + ", colours " +
                                     std::to_string(colours) + (colourTables ? ", colour tables" : "") + ", pixels " +
                                     std::to_string(pixels));
                        const Row row = RowOf(colours, top, pixels, static_cast<std::uint32_t>(pixels + 7 * depth));
                        for (const imbrel::Drawing& drawing : drawings) {
                            // Drawing changes the canvas in place, so each lane count starts from
                            // a copy of its own.
                            std::vector<double> one = row.canvas;
                            std::vector<double> widest = row.canvas;
                            imbrel::DrawAdjustedNormal(format, drawing, built.function, row.coverage.data(),
                                                       {one.data(), pixels}, pixels, Lanes::One);
                            imbrel::DrawAdjustedNormal(format, drawing, built.function, row.coverage.data(),
                                                       {widest.data(), pixels}, pixels, Lanes::Widest);
                            EXPECT_TRUE(SameBits(one, widest)) << "drawn, opacity " << drawing.opacity;
                            // Two paths that both did nothing would agree, so the longer rows must
                            // also change. Short rows are exempt, as their few pixels may rightly
                            // stay as they were.
                            EXPECT_FALSE(pixels > 60 && SameBits(one, row.canvas)) << "nothing drawn";
                        }
                        // AdjustedColour gets a copy, leaving row.canvas as the reference for the
                        // check that the input was not written.
                        std::vector<double> canvas = row.canvas;
                        // Sized for the colours without alpha. The filler -1 is outside the range
                        // of colours, so an element that only one of the two calls writes shows up
                        // as a difference.
                        std::vector<double> one(colours * static_cast<std::size_t>(pixels), -1);
                        std::vector<double> widest = one;
                        imbrel::AdjustedColour(format, built.function, {canvas.data(), pixels}, {one.data(), pixels},
                                               pixels, Lanes::One);
                        imbrel::AdjustedColour(format, built.function, {canvas.data(), pixels},
                                               {widest.data(), pixels}, pixels, Lanes::Widest);
                        EXPECT_TRUE(SameBits(one, widest)) << "colour";
                        EXPECT_TRUE(SameBits(canvas, row.canvas)) << "the canvas is only read";
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace compose_test
