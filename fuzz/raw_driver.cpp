// The run-length unpacker and the image-resource walk on raw bytes, each in a buffer of exactly
// the size it is given, so that any access outside shows.
#include "fuzz/raw_driver.h"

#include "document/document_state.h"
#include "document/image_resources.h"
#include "pixels/scanline.h"
#include "tests/support/pack_bits.h"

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

}  // namespace

std::vector<std::string> RunRaw(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> problems;
    if (size == 0) return problems;
    if ((data[0] & 1) == 0) {
        Unpack(data + 1, size - 1, problems);
    } else {
        Walk(data + 1, size - 1, problems);
    }
    return problems;
}

}  // namespace fuzz
