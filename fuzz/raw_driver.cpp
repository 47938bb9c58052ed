// The run-length unpacker, the image-resource walk and the decoding of inflated rows on raw bytes,
// each in a buffer of exactly the size it is given, so that any access outside shows.
#include "fuzz/raw_driver.h"

#include <cstring>

#include "document/document_state.h"
#include "document/image_resources.h"
#include "rows/float_samples.h"
#include "rows/row_prediction.h"
#include "rows/scanline.h"
#include "tests/support/pack_bits.h"
#include "tests/support/zip_rows.h"

namespace fuzz {
namespace {

// Unpacking the bytes as they come, then packing them as a row and unpacking that again.
void Unpack(const std::uint8_t* data, std::size_t size, std::vector<std::string>& problems) {
    if (size < 2) return;
    const std::int32_t count = data[0] << 8 | data[1];
    const std::vector<std::uint8_t> packed(data + 2, data + size);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(count));
    imbrel::UnpackRow(packed.data(), static_cast<std::int32_t>(packed.size()), row.data(), count);

    const docwriter::Bytes repacked = docwriter::PackRow(packed);
    std::vector<std::uint8_t> restored(packed.size());
    imbrel::UnpackRow(repacked.data(), static_cast<std::int32_t>(repacked.size()), restored.data(),
                      static_cast<std::int32_t>(restored.size()));
    if (restored != packed) problems.emplace_back("a packed row does not unpack to itself");
}

void Walk(const std::uint8_t* data, std::size_t size, std::vector<std::string>& problems) {
    const std::vector<std::uint8_t> section(data, data + size);
    imbrel::DocumentState document;
    const ZelResult result =
        imbrel::WalkImageResources(document, section.data(), static_cast<std::int32_t>(section.size()));
    if (result != 0 && result != kZelErr_BadResources) problems.emplace_back("the walk answered an unknown code");
    if (document.guideCount < 0 || document.guideCount > imbrel::kMaxGuides) {
        problems.emplace_back("a guide count outside the guides kept");
    }
}

// The samples of a row as a plane of the writer's, for its prediction.
docwriter::Plane PlaneOf(const std::vector<std::uint8_t>& row, std::int32_t depth) {
    const std::size_t samples = row.size() / static_cast<std::size_t>(depth / 8);
    if (depth == 8) return docwriter::Plane(row);
    if (depth == 16) {
        std::vector<std::uint16_t> wide(samples);
        for (std::size_t i = 0; i < samples; ++i) wide[i] = static_cast<std::uint16_t>(row[2 * i] << 8 | row[2 * i + 1]);
        return docwriter::Plane(std::move(wide));
    }
    std::vector<float> levels(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        const std::uint32_t bits = std::uint32_t{row[4 * i]} << 24 | std::uint32_t{row[4 * i + 1]} << 16 |
                                   std::uint32_t{row[4 * i + 2]} << 8 | row[4 * i + 3];
        std::memcpy(&levels[i], &bits, sizeof bits);
    }
    return docwriter::Plane(std::move(levels));
}

// One inflated row at the depth the first byte picks (8, 16 or 32): its prediction undone, then
// the writer's prediction of the result undone again, which must give it back; then, at depth 32,
// its levels made bytes.
void Predicted(const std::uint8_t* data, std::size_t size, std::vector<std::string>& problems) {
    if (size < 1) return;
    static constexpr std::int32_t kDepths[] = {8, 16, 32};
    const std::int32_t depth = kDepths[data[0] % 3];
    const auto sampleBytes = static_cast<std::size_t>(depth / 8);
    const std::size_t width = (size - 1) / sampleBytes;
    std::vector<std::uint8_t> stored(data + 1, data + 1 + width * sampleBytes);
    std::vector<std::uint8_t> row(stored.size());
    imbrel::UndoPrediction(depth, stored.data(), row.data(), static_cast<std::int32_t>(width));

    docwriter::Bytes again = docwriter::RowsForZip(PlaneOf(row, depth), width, 1, static_cast<std::uint16_t>(depth), true);
    std::vector<std::uint8_t> restored(again.size());
    imbrel::UndoPrediction(depth, again.data(), restored.data(), static_cast<std::int32_t>(width));
    if (restored != row) problems.emplace_back("a predicted row does not undo to itself");

    if (depth == 32) {
        const imbrel::LevelKind kind = (data[0] & 0x80) != 0 ? imbrel::LevelKind::Colour : imbrel::LevelKind::Amount;
        imbrel::LevelsToBytes(row.data(), static_cast<std::int32_t>(width), kind);
    }
}

}  // namespace

std::vector<std::string> RunRaw(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> problems;
    if (size == 0) return problems;
    if ((data[0] & 3) == 3) {
        Predicted(data + 1, size - 1, problems);
    } else if ((data[0] & 1) == 0) {
        Unpack(data + 1, size - 1, problems);
    } else {
        Walk(data + 1, size - 1, problems);
    }
    return problems;
}

}  // namespace fuzz
