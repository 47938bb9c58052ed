// The image-resources section: reading it into a temporary block and walking its blocks.
#include "document/image_resources.h"

#include <algorithm>
#include <iterator>

#include "document/big_endian.h"
#include "document/current_stream.h"
#include "document/locked_block.h"

namespace imbrel {

namespace {

// These offsets count from the start of a resource's data, not of its block. A guide entry is a
// 4-byte location followed by a 1-byte direction.
constexpr std::int64_t kGuideCountOffset = 12;
constexpr std::int64_t kFirstGuideOffset = 16;
constexpr std::int64_t kGuideEntryBytes = 5;
constexpr std::int64_t kCompositeByteOffset = 4;  // after the resource's version

// Runs before anything is read, so a document with an empty section or without one of these
// resources does not keep the previous document's values.
void ResetResourceValues(DocumentState& document) noexcept {
    document.resolution = kDefaultResolution;
    document.storesComposite = 1;
    document.guideCount = 0;
    std::fill(std::begin(document.guides), std::end(document.guides), Guide{});
}

// Guides from a resource whose data lies at [dataStart, dataEnd) of the section; only whole
// entries inside both the data and the section are taken.
void ReadGuides(DocumentState& document, const std::uint8_t* section, std::int64_t dataStart,
                std::int64_t dataEnd) noexcept {
    std::int32_t stored = 0;
    // Data too short for the fixed part leaves stored at 0, which also clears guides taken from an
    // earlier resource of the same kind.
    if (dataStart + kFirstGuideOffset <= dataEnd) {
        const auto announced = static_cast<std::int32_t>(BigEndian32At(section + dataStart + kGuideCountOffset));
        // Data of 31 bytes has room for (31 - 16) / 5 = 3 entries, so an announced count of 10
        // yields 3.
        const std::int64_t fitting = (dataEnd - dataStart - kFirstGuideOffset) / kGuideEntryBytes;
        // The lower bound turns a count with its top bit set, negative after the cast, into 0; the
        // upper bound keeps the loop inside the guides array.
        stored = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::min<std::int64_t>(announced, fitting), 0, kMaxGuides));
    }
    for (std::int32_t i = 0; i < stored; ++i) {
        const std::uint8_t* entry = section + dataStart + kFirstGuideOffset + kGuideEntryBytes * i;
        document.guides[i].location = static_cast<std::int32_t>(BigEndian32At(entry));
        document.guides[i].direction = static_cast<std::int8_t>(entry[4]);
    }
    document.guideCount = stored;
}

// Whether the document stores a composite of its own; a resource too short to say keeps the default.
void ReadVersionInfo(DocumentState& document, const std::uint8_t* section, std::int64_t dataStart,
                     std::int64_t dataEnd) noexcept {
    // The comparison is strict because the byte at offset 4 exists only when the data has at least
    // 5 bytes.
    if (dataStart + kCompositeByteOffset < dataEnd) {
        document.storesComposite = section[dataStart + kCompositeByteOffset] != 0 ? 1 : 0;
    }
}

// Unlocks and gives back the section's block on every path.
class TemporaryBlock {
public:
    explicit TemporaryBlock(IZelMemoryBlocks* blocks) noexcept : blocks_(blocks) {}
    ~TemporaryBlock() {
        // A zero handle means no block is held, so there is nothing to unlock or free.
        if (block_ == 0) return;
        blocks_->UnlockBlock(block_);
        blocks_->FreeBlock(block_);
    }
    // A copy would hold the same handle and free the block a second time.
    TemporaryBlock(const TemporaryBlock&) = delete;
    TemporaryBlock& operator=(const TemporaryBlock&) = delete;

    ZelResult Obtain(std::int32_t size) noexcept { return ObtainLockedBlock(blocks_, size, &block_, &address_); }
    std::uint8_t* Bytes() const noexcept { return static_cast<std::uint8_t*>(address_); }

private:
    IZelMemoryBlocks* blocks_;
    ZelBlock block_ = 0;
    void* address_ = nullptr;
};

}  // namespace

ZelResult ReadImageResources(DocumentState& document) noexcept {
    ResetResourceValues(document);
    std::uint32_t length = 0;
    if (ReadBigEndian32(&length) != kZelOk) return kZelErr_ReadFailed;
    if (length == 0) return kZelOk;
    std::int32_t start = 0;
    std::int32_t end = 0;
    // Only the result matters here: start and end are not used again, and a section that is
    // refused returns before memory is requested for it.
    const ZelResult located = LocateSection(length, &start, &end);
    if (located != kZelOk) return located;

    const auto size = static_cast<std::int32_t>(length);
    TemporaryBlock block(document.memoryBlocks);
    const ZelResult obtained = block.Obtain(size);
    if (obtained != kZelOk) return obtained;
    // Reading the whole section puts the stream just after it, so no move is needed, whatever the
    // walk returns.
    if (ReadStreamBytes(block.Bytes(), size) != kZelOk) return kZelErr_ReadFailed;
    // The block is freed on return, so the walk must copy values into the document and keep no
    // pointer into the data.
    return WalkImageResources(document, block.Bytes(), size);
}

ZelResult WalkImageResources(DocumentState& document, const std::uint8_t* data, std::int32_t n) noexcept {
    // Offsets are 64-bit so that no data size up to 2^31 - 1 can wrap them.
    const std::int64_t limit = n;
    // Together with the loop condition this guarantees more than 10 bytes at cursor, so the id and
    // the name's length byte can be read without further checks.
    if (limit - 10 <= 0) return kZelOk;
    std::int64_t cursor = 0;
    do {
        const std::uint16_t id = BigEndian16At(data + cursor + 4);
        const std::int64_t nameLength = data[cursor + 6];
        // Skips the 4 bytes before the id, the id, and the name with its length byte, padded to an
        // even size. An empty name takes 2 bytes and a name of 4 takes 6, since 1 + 4 is odd.
        cursor += 6 + ((nameLength + 2) & ~std::int64_t{1});
        // The name length comes from the data and may lead past the end, so the size word's place
        // is checked before it is read.
        if (cursor >= limit - 4) return kZelErr_BadResources;

        const std::uint32_t size = BigEndian32At(data + cursor);
        if (size == 0) return kZelOk;
        if ((size & 0x80000000u) != 0) return kZelErr_BadResources;
        cursor += 4;

        if (id == kResolutionResource) {
            if (cursor + 4 > limit) return kZelErr_BadResources;
            // The value is signed 16.16 fixed point: 0x00480000 is 4718592, and divided by 65536.0
            // gives 72.0.
            document.resolution = static_cast<std::int32_t>(BigEndian32At(data + cursor)) / 65536.0;
        } else if (id == kGuidesResource) {
            // A size reaching beyond the section is cut at its end, so the reader sees only bytes
            // that are present.
            ReadGuides(document, data, cursor, std::min<std::int64_t>(cursor + size, limit));
        } else if (id == kVersionInfoResource) {
            ReadVersionInfo(document, data, cursor, std::min<std::int64_t>(cursor + size, limit));
        }
        // Data is padded to an even size, so 5 bytes advance the cursor by 6. An oversized block
        // carries it past limit, which ends the loop.
        cursor += (std::int64_t{size} + 1) & ~std::int64_t{1};
    } while (cursor < limit - 10);
    return kZelOk;
}

}  // namespace imbrel
