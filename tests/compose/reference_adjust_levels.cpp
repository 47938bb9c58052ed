// Levels: each record an input range, a gamma and an output range; in 8 bits in two integer stages.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "tests/compose/reference_adjust_kinds.h"
#include "tests/compose/reference_fields.h"

namespace composeref {
namespace {

constexpr std::size_t kRecordsBeforeExtension = 29;
constexpr std::uint64_t kRecordBytes = 10;
// Record 0 is the composite, record i + 1 colour channel i; no later record is used.
constexpr std::size_t kUsedRecords = 5;

struct LevelsRecord {
    double inputBlack = 0;
    double inputWhite = 255;
    double outputBlack = 0;
    double outputWhite = 255;
    std::uint16_t gamma = 100;  // x 100

    // A range of no width, which no document holds, leaves the levels as they are.
    bool Identity() const { return inputWhite <= inputBlack; }
};

LevelsRecord ReadRecord(FieldReader& in) {
    LevelsRecord record;
    record.inputBlack = in.U16();
    record.inputWhite = in.U16();
    record.outputBlack = in.U16();
    record.outputWhite = in.U16();
    record.gamma = in.U16();
    return record;
}

LevelTable RecordTable(const Grid& grid, const LevelsRecord& record) {
    if (record.Identity()) return {};
    const double gamma = std::clamp(record.gamma / 100.0, 0.01, 9.99);
    return TableOf(grid, [&](std::uint32_t level) {
        const double u = ScaleInput(grid, level);
        double x = std::clamp((u - record.inputBlack) / (record.inputWhite - record.inputBlack), 0.0, 1.0);
        // The input range is applied first and kept as a byte.
        if (grid.top == 255) x = std::nearbyint(255 * x) / 255;
        const double y = record.outputBlack + (record.outputWhite - record.outputBlack) * std::pow(x, 1 / gamma);
        return std::nearbyint(std::clamp(y, 0.0, 255.0) * grid.top / 255);
    });
}

// Over its first tenth the editor's curve rises less steeply than the power above a gamma of 1.
bool HasToe(const LevelsRecord& record) { return !record.Identity() && record.gamma > 100; }

}  // namespace

Adjustment LevelsAdjustment(const Grid& grid, const docwriter::Bytes& data) {
    FieldReader in(data);
    const std::uint16_t version = in.U16();
    if (!in.Ok()) return Malformed();
    if (version != 2) return PassedOver("adjustment-levels-version");
    std::array<LevelsRecord, kUsedRecords> records;
    for (LevelsRecord& record : records) record = ReadRecord(in);
    in.Skip((kRecordsBeforeExtension - kUsedRecords) * kRecordBytes);
    if (in.Left() >= 8 && in.NextAre("Lvls")) {
        in.Skip(4);
        in.U16();  // the extension's version, which changes nothing known
        const std::uint16_t count = in.U16();
        if (count > kRecordsBeforeExtension) in.Skip((count - kRecordsBeforeExtension) * kRecordBytes);
    }
    if (!in.Ok()) return Malformed();

    // Greyscale takes record 1 alone; the others each colour channel's record, then the composite's.
    const bool grey = grid.model == ColourModel::Grey;
    std::vector<LevelTable> perChannel;
    bool toe = false;
    for (int c = 0; c < grid.colours; ++c) {
        const LevelsRecord& record = records[static_cast<std::size_t>(c) + 1];
        perChannel.push_back(RecordTable(grid, record));
        toe = toe || HasToe(record);
    }
    LevelTable all;
    if (!grey) {
        all = RecordTable(grid, records[0]);
        toe = toe || HasToe(records[0]);
    }
    Adjustment adjustment{{}, TablesFunction(grid, std::move(perChannel), std::move(all))};
    if (toe) adjustment.decision = {{}, AdjustmentStatus::Approximate, "adjustment-levels-gamma-toe"};
    return adjustment;
}

}  // namespace composeref
