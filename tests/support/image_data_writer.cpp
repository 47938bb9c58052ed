// Encodes planes into stored rows: samples packed to the depth, rows raw or packed, byte counts.
#include "tests/support/image_data_writer.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "tests/support/pack_bits.h"

namespace docwriter {

namespace {

// Turns a plane into the rows of one channel in a single growing buffer. EncodeRows checks depth,
// size and edits before it writes anything, then takes each row from the caller's stored bytes,
// packs it, or writes it raw. AppendRawRow does the bit packing and also prepares rows for
// AppendPackedRow when the samples are not already bytes. A row's size is the growth of the
// buffer, and that becomes its count unless the caller supplies one.
constexpr std::uint16_t kRawWord = 0;
constexpr std::uint16_t kPackedWord = 1;

// Integer samples are stored at depths 1 to 16, light levels at 32.
void CheckDepth(const Plane& plane, std::uint16_t depth) {
    // The plane's kind picks the test: levels pass only at 32, integers only at 1 to 16, which
    // also keeps the shifts in AppendRawRow below 32.
    if (plane.holdsLevels() ? depth != 32 : depth < 1 || depth > 16) {
        throw std::invalid_argument("docwriter: integer samples are stored at depths 1 to 16, light levels at 32");
    }
}

void AppendLevels(const float* levels, std::size_t width, Bytes& out) {
    for (std::size_t x = 0; x < width; ++x) {
        std::uint32_t bits = 0;
        // Shifting the copied bits, rather than copying bytes, gives the same order on every host:
        // 1.0f is 0x3F800000 and is stored as 3F 80 00 00.
        std::memcpy(&bits, &levels[x], sizeof bits);
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

void CheckEditedRows(const auto& edits, std::size_t height) {
    // Map keys ascend, so testing the last one covers them all. With a height of 2, key 1 passes
    // and key 2 throws.
    if (!edits.empty() && edits.rbegin()->first >= height) {
        throw std::out_of_range("docwriter: edit of a row the channel does not have");
    }
}

}  // namespace

void AppendRawRow(const Plane& plane, std::size_t first, std::size_t width, std::uint16_t depth, Bytes& out) {
    CheckDepth(plane, depth);
    if (depth == 32) {
        AppendLevels(plane.levels() + first, width, out);
        return;
    }
    // Samples already held as bytes are the stored row, so they are copied without the bit loop.
    if (depth == 8 && plane.narrow() != nullptr) {
        out.insert(out.end(), plane.narrow() + first, plane.narrow() + first + width);
        return;
    }
    // A sample wider than the depth loses its high bits here instead of spilling into its
    // neighbour.
    const std::uint32_t mask = (1u << depth) - 1u;
    std::uint32_t pending = 0;
    unsigned pendingBits = 0;
    for (std::size_t x = 0; x < width; ++x) {
        // At most 7 bits are left over from the sample before, so with 16 more the value fits 32
        // bits. At depth 3, samples 5, 3, 7 make 101011111: the loop emits 0xAF and keeps a single
        // 1.
        pending = (pending << depth) | (plane[first + x] & mask);
        pendingBits += depth;
        while (pendingBits >= 8) {
            pendingBits -= 8;
            out.push_back(static_cast<std::uint8_t>(pending >> pendingBits));
        }
        pending &= (1u << pendingBits) - 1u;
    }
    if (pendingBits > 0) {
        // The last bits move to the top of their byte with zeros below, so the leftover 1 becomes
        // 0x80 and the next row starts on a byte boundary.
        out.push_back(static_cast<std::uint8_t>(pending << (8 - pendingBits)));
    }
}

EncodedRows EncodeRows(const Plane& plane, std::size_t width, std::size_t height, std::uint16_t depth,
                       std::uint16_t compression, std::size_t countBytes,
                       const std::map<std::size_t, Bytes>& storedRows, const std::map<std::size_t, std::uint32_t>& counts) {
    EncodedRows encoded;
    // This comes before the checks, so an empty plane is accepted with any depth, size or edits.
    if (plane.empty()) {
        return encoded;
    }
    CheckDepth(plane, depth);
    // Dividing finds an overflow that the product below would hide by wrapping.
    if (height != 0 && width > std::numeric_limits<std::size_t>::max() / height) {
        throw std::invalid_argument("docwriter: plane size overflows");
    }
    if (plane.size() != width * height) {
        throw std::invalid_argument("docwriter: plane size is not width x height");
    }
    CheckEditedRows(storedRows, height);
    CheckEditedRows(counts, height);

    // Any word but raw brings a table. A word that is neither raw nor packed gets raw rows with
    // counts.
    const bool hasTable = compression != kRawWord;
    // Rounded up to whole bytes: 10 samples at depth 1 take 2 bytes.
    const std::size_t rawRowSize = (depth * width + 7) / 8;
    Bytes raw;
    raw.reserve(rawRowSize);
    encoded.rows.reserve(height * rawRowSize);
    encoded.rowStarts.reserve(height);
    if (hasTable) {
        encoded.counts.reserve(height);
    }
    for (std::size_t row = 0; row < height; ++row) {
        const std::size_t start = encoded.rows.size();
        encoded.rowStarts.push_back(start);
        // Stored bytes go in unchanged, whatever the compression word, and may have any length.
        if (auto stored = storedRows.find(row); stored != storedRows.end()) {
            encoded.rows.insert(encoded.rows.end(), stored->second.begin(), stored->second.end());
        } else if (compression == kPackedWord && depth == 8 && plane.narrow() != nullptr) {
            AppendPackedRow(plane.narrow() + row * width, width, encoded.rows);
        } else if (compression == kPackedWord) {
            // The scratch buffer is shared by all rows, so without this each row would also carry
            // the ones before it.
            raw.clear();
            AppendRawRow(plane, row * width, width, depth, raw);
            AppendPackedRow(raw.data(), raw.size(), encoded.rows);
        } else {
            AppendRawRow(plane, row * width, width, depth, encoded.rows);
        }
        if (!hasTable) {
            continue;
        }
        // A given count is taken as it is, without the range test, and may differ from the row's
        // real length.
        if (auto count = counts.find(row); count != counts.end()) {
            encoded.counts.push_back(count->second);
            continue;
        }
        const std::size_t stored = encoded.rows.size() - start;
        // Any width other than 4 is limited to 65535, so a row of 65536 bytes throws with 2-byte
        // counts.
        const std::uint64_t largest = countBytes == 4 ? std::numeric_limits<std::uint32_t>::max()
                                                      : std::numeric_limits<std::uint16_t>::max();
        if (stored > largest) {
            throw std::length_error("docwriter: a stored row is longer than its byte count can say");
        }
        encoded.counts.push_back(static_cast<std::uint32_t>(stored));
    }
    return encoded;
}

}  // namespace docwriter
