// Reads a levels block: a version, 29 records, and an extension that lists further records.
#include <algorithm>

#include "compose/adjustment_block_readers.h"
#include "compose/block_cursor.h"

namespace imbrel {
namespace {

constexpr std::uint16_t kLevelsVersion = 2;
constexpr int kBaseRecords = 29;
constexpr std::size_t kRecordBytes = 10;
constexpr std::uint32_t kExtensionSignature = FourCharKey("Lvls");
constexpr std::size_t kExtensionHeadBytes = 8;  // signature, version, record count

bool ReadRecord(BlockCursor& cursor, LevelsRecord* record) noexcept {
    LevelsRecord read{};
    if (!cursor.U16(&read.inputBlack) || !cursor.U16(&read.inputWhite) || !cursor.U16(&read.outputBlack) ||
        !cursor.U16(&read.outputWhite) || !cursor.U16(&read.gamma)) {
        return false;
    }
    // Ends beyond the 0..255 scale would take the output past the grid.
    for (std::uint16_t* end : {&read.inputBlack, &read.inputWhite, &read.outputBlack, &read.outputWhite}) {
        *end = std::min<std::uint16_t>(*end, 255);
    }
    *record = read;
    return true;
}

// The records that act on a document of this model: the composite and the colour channels', the
// grey channel's alone in greyscale.
bool RecordUsed(int index, ColourModel model) noexcept {
    return model == ColourModel::Grey ? index == 1 : index <= ColourChannels(model);
}

// A record with iw <= ib is the identity, so its gamma does not act.
bool HasGammaToe(const LevelsRecord& record) noexcept {
    return record.gamma > 100 && record.inputWhite > record.inputBlack;
}

}  // namespace

AdjustmentCase ReadLevelsBlock(const AdjustmentBlock& block, ColourModel model, LevelsSettings* levels) noexcept {
    BlockCursor cursor(block.data, block.length);
    std::uint16_t version = 0;
    if (!cursor.U16(&version)) return AdjustmentCase::Malformed;
    if (version != kLevelsVersion) return AdjustmentCase::LevelsVersion;
    LevelsSettings read{};
    for (LevelsRecord& record : read.records) {
        if (!ReadRecord(cursor, &record)) return AdjustmentCase::Malformed;
    }
    if (!cursor.Skip((kBaseRecords - kLevelsRecordsUsed) * kRecordBytes)) return AdjustmentCase::Malformed;
    // The extension only lists records beyond those used, but they must be there.
    if (cursor.Left() >= kExtensionHeadBytes && cursor.StartsWith(kExtensionSignature)) {
        std::uint16_t recordCount = 0;
        cursor.Skip(6);  // the signature and the extension's version
        cursor.U16(&recordCount);
        // A count below 29 lists no further records.
        const std::size_t further = recordCount > kBaseRecords ? recordCount - kBaseRecords : 0;
        if (!cursor.Skip(further * kRecordBytes)) return AdjustmentCase::Malformed;
    }
    AdjustmentCase outcome = AdjustmentCase::Exact;
    for (int index = 0; index < kLevelsRecordsUsed; ++index) {
        if (RecordUsed(index, model) && HasGammaToe(read.records[index])) outcome = AdjustmentCase::LevelsGammaToe;
    }
    *levels = read;
    return outcome;
}

}  // namespace imbrel
