// Curves: a natural cubic spline through each channel's points, per channel and then the composite's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tests/compose/reference_adjust_kinds.h"
#include "tests/compose/reference_fields.h"

namespace composeref {
namespace {

constexpr int kChannelSetBits = 32;
constexpr std::size_t kExtraPartLeast = 10;

struct Point {
    double x = 0;  // input
    double y = 0;  // output
};

// Stored output first.
std::vector<Point> ReadPoints(FieldReader& in) {
    const std::uint16_t count = in.U16();
    std::vector<Point> points;
    for (std::uint16_t i = 0; i < count && in.Ok(); ++i) {
        const double output = in.U16();
        const double input = in.U16();
        if (in.Ok()) points.push_back({input, output});
    }
    return points;
}

// The point lists by channel index: those of the extra part when the block has one, else those of
// the first part; of two lists for one index the later stands. None when a list runs past the end.
std::optional<std::map<std::uint32_t, std::vector<Point>>> ReadLists(FieldReader& in) {
    std::map<std::uint32_t, std::vector<Point>> lists;
    const std::uint32_t channelSet = in.U32();
    for (int bit = 0; bit < kChannelSetBits; ++bit) {
        if ((channelSet >> bit & 1u) != 0) lists[static_cast<std::uint32_t>(bit)] = ReadPoints(in);
    }
    if (in.Left() >= kExtraPartLeast && in.NextAre("Crv ")) {
        in.Skip(4);
        in.U16();  // the extra part's version, which changes nothing known
        const std::uint32_t items = in.U32();
        lists.clear();
        for (std::uint32_t i = 0; i < items && in.Ok(); ++i) {
            const std::uint16_t index = in.U16();
            lists[index] = ReadPoints(in);
        }
    }
    if (!in.Ok()) return std::nullopt;
    return lists;
}

// The natural spline's second derivatives at the points (0 at both ends), by the tridiagonal
// system's elimination from the second point on and substitution back.
std::vector<double> SecondDerivatives(const std::vector<Point>& p) {
    const std::size_t n = p.size();
    std::vector<double> m(n, 0.0);
    if (n < 3) return m;
    std::vector<double> diagonal(n, 0.0);
    std::vector<double> right(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double hBefore = p[i].x - p[i - 1].x;
        const double h = p[i + 1].x - p[i].x;
        diagonal[i] = 2 * (hBefore + h);
        right[i] = 6 * ((p[i + 1].y - p[i].y) / h - (p[i].y - p[i - 1].y) / hBefore);
        if (i > 1) {
            const double w = hBefore / diagonal[i - 1];
            diagonal[i] = diagonal[i] - w * hBefore;
            right[i] = right[i] - w * right[i - 1];
        }
    }
    for (std::size_t i = n - 2; i >= 1; --i) {
        const double h = p[i + 1].x - p[i].x;
        m[i] = (right[i] - h * m[i + 1]) / diagonal[i];
    }
    return m;
}

// Outside the points' inputs the curve holds the end outputs.
double Spline(const std::vector<Point>& p, const std::vector<double>& m, double u) {
    if (u <= p.front().x) return p.front().y;
    if (u >= p.back().x) return p.back().y;
    std::size_t j = 0;
    while (u >= p[j + 1].x) ++j;
    const double h = p[j + 1].x - p[j].x;
    const double a = (p[j + 1].x - u) / h;
    const double b = (u - p[j].x) / h;
    return a * p[j].y + b * p[j + 1].y + ((a * a * a - a) * m[j] + (b * b * b - b) * m[j + 1]) * (h * h) / 6;
}

// No table for a list of fewer than two points or with two points of one input: that channel is unchanged.
LevelTable CurveTable(const Grid& grid, std::vector<Point> points) {
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    const auto sharedInput = [](const Point& a, const Point& b) { return a.x == b.x; };
    if (points.size() < 2 || std::adjacent_find(points.begin(), points.end(), sharedInput) != points.end()) return {};
    const std::vector<double> m = SecondDerivatives(points);
    return TableOf(grid, [&](std::uint32_t level) {
        const double s = Spline(points, m, ScaleInput(grid, level));
        return std::nearbyint(std::clamp(s, 0.0, 255.0) * grid.top / 255);
    });
}

}  // namespace

Adjustment CurvesAdjustment(const Grid& grid, const docwriter::Bytes& data) {
    FieldReader in(data);
    const std::uint8_t tableFlag = in.U8();
    if (!in.Ok()) return Malformed();
    if (tableFlag != 0) return PassedOver("adjustment-curves-table");
    const std::uint16_t version = in.U16();
    if (!in.Ok()) return Malformed();
    if (version != 1) return PassedOver("adjustment-curves-version");
    const std::optional<std::map<std::uint32_t, std::vector<Point>>> lists = ReadLists(in);
    if (!lists) return Malformed();
    const auto tableOf = [&](std::uint32_t index) {
        const auto found = lists->find(index);
        return found == lists->end() ? LevelTable{} : CurveTable(grid, found->second);
    };
    // Greyscale has its grey curve at index 1 (or at 0 when the block holds no 1), and no composite one.
    if (grid.model == ColourModel::Grey) {
        return {{}, TablesFunction(grid, {tableOf(lists->count(1) != 0 ? 1 : 0)}, {})};
    }
    std::vector<LevelTable> perChannel;
    for (int c = 0; c < grid.colours; ++c) perChannel.push_back(tableOf(static_cast<std::uint32_t>(c) + 1));
    return {{}, TablesFunction(grid, std::move(perChannel), tableOf(0))};
}

}  // namespace composeref
