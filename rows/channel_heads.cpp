// Compression words and byte-count tables, read from where each channel's data begins.
#include "rows/channel_heads.h"

#include <algorithm>

#include "document/big_endian.h"
#include "document/current_stream.h"
#include "document/format_version.h"
#include "rows/row_prediction.h"

namespace imbrel {
namespace {

// Compression words of layer channels whose rows are one zlib stream.
constexpr std::int16_t kZipWord = 2;
constexpr std::int16_t kZipPredictedWord = 3;

}  // namespace

// The block is obtained once and reused, so each read overwrites the previous channel's table.
// Later calls must not pass a larger capacity than the first, which fixed the block's size.
ZelResult TableBlock::Read(std::int32_t capacity, std::int64_t bytes, const std::uint8_t** table) noexcept {
    // This check also makes the narrowing of `bytes` to 32 bits below lossless.
    if (bytes > capacity) return kZelErr_NoMemory;
    if (block_.Bytes() == nullptr) {
        const ZelResult result = block_.Obtain(blocks_, std::max(capacity, 1));
        if (result != 0) return result;
    }
    *table = block_.Bytes();
    return bytes > 0 ? ReadStreamBytes(block_.Bytes(), static_cast<std::int32_t>(bytes)) : 0;
}

ZelResult ReadCompressionWord(DocumentState& document, std::optional<std::uint32_t> layerChannelBytes,
                              RowSource* rowSource, bool* hasTable) noexcept {
    *hasTable = false;
    std::uint16_t word = 0;
    const ZelResult result = ReadBigEndian16(&word);
    if (result != 0) return result;
    document.compression = static_cast<std::int16_t>(word);
    *rowSource = RowSource{};
    // Word 0 means plain rows: the source stays at its defaults and no table is read.
    if (document.compression == 0) return 0;
    const bool predicted = document.compression == kZipPredictedWord;
    // Without a layer channel length, words 2 and 3 fall through to the table case.
    if (layerChannelBytes && (document.compression == kZipWord || predicted)) {
        if (predicted && !HasPrediction(document.bitDepth)) return kZelErr_ReadFailed;
        rowSource->storage = predicted ? RowStorage::ZipPredicted : RowStorage::Zip;
        // The stored length includes the two-byte compression word already read, so a length of
        // 100 leaves 98 for the zlib stream.
        rowSource->zipBytes = std::int64_t{*layerChannelBytes} - 2;
        return 0;
    }
    *hasTable = true;
    return 0;
}

ZelResult ReadChannelHead(DocumentState& document, TableBlock& tables, std::int32_t tableCapacity, std::int32_t rows,
                          std::optional<std::uint32_t> layerChannelBytes, RowSource* rowSource) noexcept {
    bool hasTable = false;
    const ZelResult result = ReadCompressionWord(document, layerChannelBytes, rowSource, &hasTable);
    if (result != 0 || !hasTable) return result;
    // The product is formed in 64 bits, so a large row count cannot overflow before Read compares
    // it with the capacity.
    return tables.Read(tableCapacity, std::int64_t{RowCountBytes(document.version)} * rows, &rowSource->table);
}

}  // namespace imbrel
