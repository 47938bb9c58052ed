// Reads a curves block: point lists by channel set, and the extra part that restates them by index.
#include <algorithm>

#include "compose/adjustment_block_readers.h"
#include "compose/block_cursor.h"

namespace imbrel {
namespace {

constexpr std::uint16_t kCurvesVersion = 1;
constexpr std::uint32_t kExtraSignature = FourCharKey("Crv ");
constexpr std::uint16_t kExtraVersion = 4;
constexpr std::size_t kExtraHeadBytes = 10;  // signature, version, item count
constexpr std::size_t kPointBytes = 4;

// The point lists of one part, by channel index; `listed` says which indices had a list.
struct PointLists {
    Curve curves[kCurvesUsed];
    bool listed[kCurvesUsed];
};

// Sorted by input; fewer than 2 points, more than the limit, or two with one input: no curve.
void Settle(Curve* curve) noexcept {
    if (curve->count < 2 || curve->count > kMaxCurvePoints) {
        curve->count = 0;
        return;
    }
    CurvePoint* end = curve->points + curve->count;
    std::sort(curve->points, end, [](CurvePoint a, CurvePoint b) { return a.input < b.input; });
    const bool repeated =
        std::adjacent_find(curve->points, end, [](CurvePoint a, CurvePoint b) { return a.input == b.input; }) != end;
    if (repeated) curve->count = 0;
}

// One list: a count, then each point's output and input. A later list of an index replaces an
// earlier one; the lists of indices beyond those used are passed over.
bool ReadPointList(BlockCursor& cursor, std::uint32_t index, PointLists* lists) noexcept {
    std::uint16_t count = 0;
    const std::uint8_t* points = nullptr;
    if (!cursor.U16(&count) || !cursor.Take(std::size_t{count} * kPointBytes, &points)) return false;
    if (index >= kCurvesUsed) return true;
    Curve& curve = lists->curves[index];
    curve.count = count;
    for (int i = 0; i < count && i < kMaxCurvePoints; ++i) {
        const std::uint8_t* point = points + i * kPointBytes;
        curve.points[i] = {BigEndian16At(point + 2), BigEndian16At(point)};
    }
    Settle(&curve);
    lists->listed[index] = true;
    return true;
}

bool ReadFirstPart(BlockCursor& cursor, PointLists* lists) noexcept {
    std::uint32_t channelSet = 0;
    if (!cursor.U32(&channelSet)) return false;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if ((channelSet >> bit & 1) != 0 && !ReadPointList(cursor, bit, lists)) return false;
    }
    return true;
}

bool ReadExtraItems(BlockCursor& cursor, PointLists* lists) noexcept {
    std::uint32_t itemCount = 0;
    if (!cursor.U32(&itemCount)) return false;
    // Each item takes at least 4 bytes, so the bytes left bound the loop.
    for (std::uint32_t item = 0; item < itemCount; ++item) {
        std::uint16_t index = 0;
        if (!cursor.U16(&index) || !ReadPointList(cursor, index, lists)) return false;
    }
    return true;
}

// Keeps the curves that act on the document's channels; greyscale takes index 1, or index 0 when
// only that one is listed.
void KeepUsed(const PointLists& lists, ColourModel model, CurvesSettings* curves) noexcept {
    *curves = CurvesSettings{};
    if (model == ColourModel::Grey) {
        const int grey = lists.listed[1] || !lists.listed[0] ? 1 : 0;
        curves->curves[1] = lists.curves[grey];
        return;
    }
    for (int index = 0; index <= ColourChannels(model); ++index) curves->curves[index] = lists.curves[index];
}

}  // namespace

AdjustmentCase ReadCurvesBlock(const AdjustmentBlock& block, ColourModel model, CurvesSettings* curves) noexcept {
    BlockCursor cursor(block.data, block.length);
    std::uint8_t tableFlag = 0;
    if (!cursor.U8(&tableFlag)) return AdjustmentCase::Malformed;
    if (tableFlag != 0) return AdjustmentCase::CurvesTable;
    std::uint16_t version = 0;
    if (!cursor.U16(&version)) return AdjustmentCase::Malformed;
    if (version != kCurvesVersion) return AdjustmentCase::CurvesVersion;
    PointLists first{};
    if (!ReadFirstPart(cursor, &first)) return AdjustmentCase::Malformed;
    const PointLists* used = &first;
    // The extra part stands instead of the first when it is there in the version known here.
    PointLists extra{};
    if (cursor.Left() >= kExtraHeadBytes && cursor.StartsWith(kExtraSignature)) {
        std::uint16_t extraVersion = 0;
        cursor.Skip(4);
        cursor.U16(&extraVersion);
        if (extraVersion == kExtraVersion) {
            if (!ReadExtraItems(cursor, &extra)) return AdjustmentCase::Malformed;
            used = &extra;
        }
    }
    KeepUsed(*used, model, curves);
    return AdjustmentCase::Exact;
}

}  // namespace imbrel
