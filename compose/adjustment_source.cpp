// Reads an adjustment layer's deciding blocks from the stream and their settings from memory.
#include "compose/adjustment_source.h"

#include "compose/composition_plan.h"
#include "compose/compositor.h"
#include "document/big_endian.h"
#include "document/current_stream.h"

namespace imbrel {
namespace {

// Turns the block positions and lengths kept in a layer record into adjustment settings.
// AdjustmentSourceBytes and ReadAdjustmentSource both ask CaseBeforeReading first, so a record
// whose case needs no data is sized at 0 bytes and also skips the stream. ReadAdjustmentKind calls
// one after the other around a temporary buffer and writes the kind and case back to the record.
// Up to two blocks are read, one behind the other in the buffer, and the second is offered under
// this key.
constexpr std::uint32_t kBrightnessFieldsKey = FourCharacterKey("Abri");

// The data of both deciding blocks, which may not fit 32 bits.
std::uint64_t DataLength(const LayerRecord& record) noexcept {
    // The first operand is widened before the addition. In 32 bits, lengths of 0xFFFFFFFF and 2
    // would wrap to 1 and slip under the size limit.
    return std::uint64_t{record.adjustmentLength} + record.adjustmentSecondLength;
}

// The case the record's blocks have whatever their data holds; Exact when the data decides it.
AdjustmentCase CaseBeforeReading(const LayerRecord& record, AdjustmentKind kind, ColourModel model,
                                 int depth) noexcept {
    const AdjustmentCase known = CaseWithoutData(kind, model, depth);
    if (known != AdjustmentCase::Exact) return known;
    // Exactly 1,048,576 bytes are still read; one more is malformed. A case known without data
    // wins, so an oversized vibrance block is still reported as Vibrance.
    return DataLength(record) > kMaxAdjustmentData ? AdjustmentCase::Malformed : AdjustmentCase::Exact;
}

// A layer whose blocks are not read: its kind and case, no settings.
AdjustmentSettings Unread(AdjustmentKind kind, AdjustmentCase outcome, ColourModel model, int depth) noexcept {
    AdjustmentSettings settings{};
    settings.kind = kind;
    settings.outcome = outcome;
    settings.model = model;
    settings.depth = static_cast<std::int16_t>(depth);
    return settings;
}

}  // namespace

bool AdjustmentModel(const DocumentState& document, ColourModel* model) noexcept {
    // *model is written only on success, so callers must not use it after false.
    if (!CanCompose(document)) return false;
    *model = DocumentColourModel(document);
    return true;
}

std::uint32_t AdjustmentSourceBytes(const DocumentState& document, const LayerRecord& record) noexcept {
    ColourModel model{};
    const int rank = AdjustmentKeyRank(record.adjustmentKey);
    if (rank < 0 || !AdjustmentModel(document, &model)) return 0;
    if (CaseBeforeReading(record, AdjustmentKindOfRank(rank), model, document.bitDepth) != AdjustmentCase::Exact) {
        return 0;
    }
    // The cast loses nothing: an Exact case means the length is at most kMaxAdjustmentData. It can
    // still be 0, as for a kind that stores no data.
    return static_cast<std::uint32_t>(DataLength(record));
}

ZelResult ReadAdjustmentSource(const DocumentState& document, const LayerRecord& record, std::uint8_t* buffer,
                               std::uint32_t capacity, AdjustmentSettings* settings) noexcept {
    ColourModel model{};
    const int rank = AdjustmentKeyRank(record.adjustmentKey);
    if (rank < 0 || !AdjustmentModel(document, &model)) return kZelErr_InvalidArgument;
    const AdjustmentKind kind = AdjustmentKindOfRank(rank);
    const int depth = document.bitDepth;
    const AdjustmentCase known = CaseBeforeReading(record, kind, model, depth);
    // Settled before the buffer is looked at, so such a record succeeds even with a null buffer
    // and no capacity.
    if (known != AdjustmentCase::Exact) {
        *settings = Unread(kind, known, model, depth);
        return kZelOk;
    }
    // A null buffer is accepted when there is nothing to read, which is how ReadAdjustmentKind
    // calls this for blocks without data.
    if (DataLength(record) > capacity || (buffer == nullptr && DataLength(record) > 0)) {
        return kZelErr_InvalidArgument;
    }

    // The second block starts right after the first: with lengths 10 and 30 they take bytes 0..9
    // and 10..39.
    std::uint8_t* second = buffer + record.adjustmentLength;
    ZelResult result = ReadStreamAt(record.adjustmentAt, buffer, record.adjustmentLength);
    if (result == kZelOk) result = ReadStreamAt(record.adjustmentSecondAt, second, record.adjustmentSecondLength);
    if (result != kZelOk) return result;
    AdjustmentBlocks blocks;
    blocks.Offer(record.adjustmentKey, buffer, record.adjustmentLength);
    // The position, not the length, tells whether there is a second block, so an empty one is
    // still offered.
    if (record.adjustmentSecondAt != 0) blocks.Offer(kBrightnessFieldsKey, second, record.adjustmentSecondLength);
    ReadAdjustment(blocks, model, depth, settings);
    // Malformed data also ends here with kZelOk: the outcome in *settings carries that, while the
    // result reports only arguments and stream reads.
    return kZelOk;
}

ZelResult ReadAdjustmentKind(const DocumentState& document, LayerRecord& record) noexcept {
    ColourModel model{};
    if (record.adjustmentKey == 0) return kZelOk;
    if (!AdjustmentModel(document, &model)) {
        // With the key cleared, a later call for this record returns at the first test.
        record.adjustmentKey = 0;
        record.adjustmentAt = 0;
        record.adjustmentLength = 0;
        record.adjustmentSecondAt = 0;
        record.adjustmentSecondLength = 0;
        return kZelOk;
    }
    const std::uint32_t bytes = AdjustmentSourceBytes(document, record);
    std::uint8_t* buffer = nullptr;
    if (bytes > 0) {
        // An allocator is needed only when there are bytes to read, so records settled without
        // data never fail for lack of memory.
        if (document.allocator == nullptr) return kZelErr_NoMemory;
        buffer = static_cast<std::uint8_t*>(document.allocator->Allocate(bytes));
        if (buffer == nullptr) return kZelErr_NoMemory;
    }
    AdjustmentSettings settings{};
    const ZelResult result = ReadAdjustmentSource(document, record, buffer, bytes, &settings);
    // Freed before the result is checked, so a failing read does not leak the buffer. The settings
    // hold values, not pointers into it.
    if (buffer != nullptr) document.allocator->Free(buffer);
    if (result != kZelOk) return result;
    // Stored one higher than the enum value, so that 0 stays free for a record that is no
    // adjustment layer. Whoever reads the field has to subtract 1.
    record.adjustmentKind = static_cast<std::uint8_t>(1 + static_cast<int>(settings.kind));
    record.adjustmentCase = static_cast<std::uint8_t>(settings.outcome);
    return kZelOk;
}

}  // namespace imbrel
