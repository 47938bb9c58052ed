// Reads adjustment settings from block data for the tests, each block in memory of its exact size,
// so that a read past a block's end stops the sanitized build.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "compose/adjustment_settings.h"
#include "tests/support/bytes.h"

namespace compose_test {

struct RecordBlock {
    std::uint32_t key;
    docwriter::Bytes data;
};

inline imbrel::AdjustmentSettings Read(const std::vector<RecordBlock>& blocks,
                                       imbrel::ColourModel model = imbrel::ColourModel::Rgb, int depth = 8) {
    std::vector<std::unique_ptr<std::uint8_t[]>> held;
    imbrel::AdjustmentBlocks offered;
    for (const RecordBlock& block : blocks) {
        held.push_back(std::make_unique<std::uint8_t[]>(block.data.size()));
        std::copy(block.data.begin(), block.data.end(), held.back().get());
        offered.Offer(block.key, held.back().get(), block.data.size());
    }
    imbrel::AdjustmentSettings settings{};
    imbrel::ReadAdjustment(offered, model, depth, &settings);
    return settings;
}

}  // namespace compose_test
