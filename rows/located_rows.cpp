// Channels located by their compression word, their runs of rows measured, read and decoded.
#include "rows/located_rows.h"

#include <algorithm>

#include "document/current_stream.h"
#include "document/format_version.h"
#include "rows/channel_heads.h"
#include "rows/decode_limits.h"
#include "rows/row_prediction.h"
#include "rows/scanline.h"

namespace imbrel {
namespace {

// Table entries read at once while measuring.
constexpr std::int32_t kMeasuredEntries = 2048;

}  // namespace

// Reads nothing beyond the compression word; where the rows lie is worked out from it. When a read
// or check fails, the caller is left with a default LocatedRows.
ZelResult LocateLayerRows(DocumentState& document, std::int64_t at, std::uint32_t length, std::int32_t rows,
                          std::int32_t width, LocatedRows* located) noexcept {
    *located = LocatedRows{};
    std::int32_t position = 0;
    if (!CheckedPosition(at, 0, &position)) return kZelErr_ReadFailed;
    ZelResult result = SetStreamPosition(position);
    RowSource source{};
    bool hasTable = false;
    if (result == kZelOk) result = ReadCompressionWord(document, length, &source, &hasTable);
    if (result != kZelOk) return result;
    located->storage = source.storage;
    // Kept per channel, so that RunRows decodes without looking at the document state.
    located->compression = document.compression;
    located->rows = rows;
    located->width = width;
    located->rawBytes = static_cast<std::int32_t>(StoredRowBytes(document.bitDepth, width));
    // The compression word takes two bytes, and a table, if there is one, comes before the rows.
    // With at = 100, 10 rows and two-byte counts, the table is at 102 and the rows at 122.
    located->rowsAt = at + 2;
    located->zipBytes = source.zipBytes;
    located->countBytes = RowCountBytes(document.version);
    if (hasTable) {
        located->tableAt = located->rowsAt;
        located->rowsAt += std::int64_t{located->countBytes} * rows;
    }
    return kZelOk;
}

// One pass serves all breaks, because row and offset carry over from one to the next; this is why
// they must ascend. Counts 5, 7, 3 with breaks 0, 2, 3 give offsets 0, 12, 15.
ZelResult MeasureRowOffsets(const LocatedRows& located, const std::int32_t* breaks, std::int32_t count,
                            std::int64_t* offsets) noexcept {
    // A table starts at position 2 or later, after the compression word, so 0 can stand for none.
    if (located.tableAt == 0) {
        for (std::int32_t i = 0; i < count; ++i) offsets[i] = std::int64_t{breaks[i]} * located.rawBytes;
        return kZelOk;
    }
    std::uint8_t entries[4 * kMeasuredEntries];
    const std::int32_t width = located.countBytes;
    std::int32_t row = 0;
    std::int64_t offset = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        while (row < breaks[i]) {
            // A batch never goes past the break, so offset is exact when the break is reached.
            const std::int32_t taken = std::min(breaks[i] - row, kMeasuredEntries);
            const ZelResult read =
                ReadStreamAt(located.tableAt + std::int64_t{width} * row, entries, std::int64_t{width} * taken);
            if (read != kZelOk) return read;
            for (std::int32_t k = 0; k < taken; ++k) {
                const std::int64_t stored = StoredRowCount(entries, width, k);
                // Next narrows each count to 32 bits without a test and relies on this one.
                if (stored > kLargestSize) return kZelErr_ReadFailed;
                offset += stored;
            }
            row += taken;
        }
        offsets[i] = offset;
    }
    return kZelOk;
}

// Rows 2 to 5 with two-byte counts and offsets 12 and 40 take 6 + 28 = 34 bytes. Zip rows are
// counted as inflated, so their offsets play no part.
std::int64_t RunBytes(const LocatedRows& located, std::int32_t first, std::int32_t end, std::int64_t firstOffset,
                      std::int64_t endOffset) noexcept {
    const std::int64_t rows = end - first;
    if (located.storage != RowStorage::Stored) return rows * located.rawBytes;
    const std::int64_t table = located.tableAt != 0 ? located.countBytes * rows : 0;
    return table + endOffset - firstOffset;
}

// Table and rows lie apart in the stream, hence two reads; RunRows expects them back to back.
ZelResult ReadRun(const LocatedRows& located, std::int32_t first, std::int32_t end, std::int64_t firstOffset,
                  std::int64_t endOffset, std::uint8_t* bytes) noexcept {
    std::int64_t table = 0;
    if (located.tableAt != 0) {
        table = std::int64_t{located.countBytes} * (end - first);
        const ZelResult read = ReadStreamAt(located.tableAt + std::int64_t{located.countBytes} * first, bytes, table);
        if (read != kZelOk) return read;
    }
    return ReadStreamAt(located.rowsAt + firstOffset, bytes + table, endOffset - firstOffset);
}

// Here rows must be the number of rows in the run, as it tells where the counts end. The
// LocatedRows is held by reference and must outlive this object.
RunRows::RunRows(const LocatedRows& located, std::int32_t bitDepth, std::uint8_t* bytes, std::int32_t rows,
                 std::uint8_t* buffer) noexcept
    : located_(located),
      bitDepth_(bitDepth),
      table_(located.storage == RowStorage::Stored && located.tableAt != 0 ? bytes : nullptr),
      stored_(table_ != nullptr ? bytes + std::int64_t{located.countBytes} * rows : bytes),
      buffer_(buffer) {}

// The result points into the run's bytes or into the buffer, which a later call may overwrite.
// Nothing stops at the run's end, so the caller counts the rows.
const std::uint8_t* RunRows::Next() noexcept {
    std::uint8_t* stored = stored_;
    if (located_.storage != RowStorage::Stored) {
        stored_ += located_.rawBytes;
        if (located_.storage == RowStorage::Zip) return stored;
        // Inflated rows belong to this run alone, so they may be undone where they lie.
        UndoPrediction(bitDepth_, stored, buffer_, located_.width);
        return buffer_;
    }
    // Every count was measured to fit.
    const auto count = table_ != nullptr ? static_cast<std::int32_t>(StoredRowCount(table_, located_.countBytes, next_))
                                         : located_.rawBytes;
    ++next_;
    stored_ += count;
    // A full unpacked row is used where it lies; a shorter or longer one has to be completed or
    // cut. Packed bytes may happen to number rawBytes and still need unpacking.
    if (located_.compression != 1 && count == located_.rawBytes) return stored;
    TakeStoredRow(located_.compression, bitDepth_, stored, count, buffer_, located_.width);
    return buffer_;
}

// Must advance exactly as Next does, so the two can be mixed. Predicted rows can be passed over
// because each row's sums start afresh.
void RunRows::Skip() noexcept {
    if (located_.storage != RowStorage::Stored) {
        stored_ += located_.rawBytes;
        return;
    }
    stored_ += table_ != nullptr ? StoredRowCount(table_, located_.countBytes, next_) : located_.rawBytes;
    ++next_;
}

}  // namespace imbrel
