// What precedes a channel's rows: its compression word and, for counted rows, their byte-count table.
#pragma once

#include <cstdint>
#include <optional>

#include "document/document_state.h"
#include "document/locked_block.h"
#include "rows/channel_rows.h"

namespace imbrel {

// The byte-count table block: obtained at the first packed channel, sized for the largest table.
class TableBlock {
public:
    explicit TableBlock(IZelMemoryBlocks* blocks) noexcept : blocks_(blocks) {}

    // Reads `bytes` table bytes from the stream; `*table` is their address. kZelErr_NoMemory when
    // they are more than the `capacity` the block is sized for.
    ZelResult Read(std::int32_t capacity, std::int64_t bytes, const std::uint8_t** table) noexcept;

private:
    IZelMemoryBlocks* blocks_;
    HeldBlock block_;
};

// Reads a channel's compression word into `compression` and says how its rows are stored. A layer
// channel (`layerChannelBytes`: its stored length) of word 2 or 3 holds a zlib stream in the rest of
// its bytes; every other word but 0 brings a byte-count table (*hasTable), with rows packed (1) or
// as stored. Prediction at a depth that has none fails the channel.
ZelResult ReadCompressionWord(DocumentState& document, std::optional<std::uint32_t> layerChannelBytes,
                              RowSource* rowSource, bool* hasTable) noexcept;

// The compression word, then the table of the channel's `rows` rows when one follows; the table
// block is sized for `tableCapacity` bytes, the largest table of the image.
ZelResult ReadChannelHead(DocumentState& document, TableBlock& tables, std::int32_t tableCapacity, std::int32_t rows,
                          std::optional<std::uint32_t> layerChannelBytes, RowSource* rowSource) noexcept;

}  // namespace imbrel
