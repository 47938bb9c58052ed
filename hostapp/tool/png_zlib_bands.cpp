// Deflating bands of filtered rows in parallel and joining them into one zlib stream.
#include "hostapp/tool/png_zlib_bands.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "hostapp/tool/parallel_tasks.h"
#include "hostapp/tool/png_row_filter.h"

namespace hostapp {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBandBytes = std::size_t{1} << 18;
constexpr std::size_t kWindowBytes = std::size_t{1} << 15;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
// zlib takes at most this much input or output in one call.
constexpr std::size_t kLargestPiece = std::numeric_limits<uInt>::max();

// libpng's choice: filtered rows are mostly small numbers, which Z_FILTERED favours.
int StrategyFor(const PngImage& image) { return FiltersAdaptively(image) ? Z_FILTERED : Z_DEFAULT_STRATEGY; }

// CMF and FLG as zlib itself writes them: deflate with a 32 KB window, the level's hint, the check.
std::array<std::uint8_t, 2> ZlibHeader(int level, int strategy) {
    const unsigned levelHint = strategy >= Z_HUFFMAN_ONLY || level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + ((kWindowBits - 8) << 4)) << 8 | levelHint << 6;
    header += 31 - header % 31;
    return {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
}

class RawDeflater {
public:
    RawDeflater(int level, int strategy) {
        if (deflateInit2(&stream_, level, Z_DEFLATED, -kWindowBits, kMemoryLevel, strategy) != Z_OK) {
            throw std::runtime_error("zlib cannot start a deflate stream");
        }
    }
    ~RawDeflater() { deflateEnd(&stream_); }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    void Prime(const std::uint8_t* window, std::size_t size) {
        if (deflateSetDictionary(&stream_, window, static_cast<uInt>(size)) != Z_OK) {
            throw std::runtime_error("zlib refuses the preceding rows as a dictionary");
        }
    }

    // All of input, ended by a sync flush, or by the final block when last.
    Bytes Deflate(const Bytes& input, bool last) {
        Bytes out(deflateBound(&stream_, static_cast<uLong>(std::min(input.size(), kLargestPiece))) + 64);
        std::size_t consumed = 0;
        std::size_t written = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            if (stream_.avail_in == 0 && consumed < input.size()) {
                const std::size_t piece = std::min(input.size() - consumed, kLargestPiece);
                stream_.next_in = const_cast<Bytef*>(input.data() + consumed);
                stream_.avail_in = static_cast<uInt>(piece);
                consumed += piece;
            }
            if (written == out.size()) out.resize(out.size() * 2);
            const std::size_t room = std::min(out.size() - written, kLargestPiece);
            stream_.next_out = out.data() + written;
            stream_.avail_out = static_cast<uInt>(room);
            const bool allGiven = consumed == input.size();
            const int result = deflate(&stream_, allGiven ? flush : Z_NO_FLUSH);
            written += room - stream_.avail_out;
            if (result == Z_STREAM_END) break;
            if (result != Z_OK) throw std::runtime_error("zlib failed to deflate the image data");
            // A flush is complete once it leaves output space unused.
            if (allGiven && stream_.avail_in == 0 && stream_.avail_out != 0 && !last) break;
        }
        out.resize(written);
        return out;
    }

private:
    z_stream stream_{};
};

// The filtered bytes of the band's rows, and their Adler-32.
struct BandWork {
    DeflatedBand deflated;
    std::uint32_t adler = 0;
    std::size_t filteredBytes = 0;
};

BandWork DeflateBand(const PngImage& image, std::uint32_t first, std::uint32_t end, int level) {
    const int strategy = StrategyFor(image);
    RawDeflater deflater(level, strategy);
    if (first > 0) {
        // Filtered again here, so that no band waits for another.
        const std::size_t stride = image.RowBytes() + 1;
        const auto windowRows = static_cast<std::uint32_t>(std::min<std::size_t>(first, (kWindowBytes + stride - 1) / stride));
        Bytes before;
        AppendFilteredRows(image, first - windowRows, first, before);
        const std::size_t size = std::min(before.size(), kWindowBytes);
        deflater.Prime(before.data() + before.size() - size, size);
    }
    Bytes filtered;
    AppendFilteredRows(image, first, end, filtered);
    BandWork work;
    work.filteredBytes = filtered.size();
    work.adler = static_cast<std::uint32_t>(adler32_z(adler32_z(0, nullptr, 0), filtered.data(), filtered.size()));
    work.deflated.bytes = deflater.Deflate(filtered, end == image.height);
    work.deflated.crc = static_cast<std::uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), work.deflated.bytes.data(), work.deflated.bytes.size()));
    return work;
}

}  // namespace

std::uint32_t RowsPerBand(const PngImage& image) {
    const std::size_t stride = image.RowBytes() + 1;
    return static_cast<std::uint32_t>(std::max<std::size_t>(kBandBytes / stride, 1));
}

BandedZlibStream DeflateInBands(const PngImage& image, const PngCompression& compression) {
    if (compression.level < 1 || compression.level > 9) {
        throw std::invalid_argument("the compression level is " + std::to_string(compression.level) +
                                    "; zlib's run from 1 to 9");
    }
    const std::uint32_t rowsPerBand = RowsPerBand(image);
    const std::size_t count = (std::size_t{image.height} + rowsPerBand - 1) / rowsPerBand;
    std::vector<BandWork> work(count);
    imbrel_tool::RunTasks(count, compression.workers, [&](std::size_t b) {
        const auto first = static_cast<std::uint32_t>(b * rowsPerBand);
        const auto end = static_cast<std::uint32_t>(std::min<std::size_t>(first + std::size_t{rowsPerBand}, image.height));
        work[b] = DeflateBand(image, first, end, compression.level);
    });
    BandedZlibStream stream;
    stream.header = ZlibHeader(compression.level, StrategyFor(image));
    uLong adler = adler32_z(0, nullptr, 0);
    for (BandWork& band : work) {
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes));
        stream.bands.push_back(std::move(band.deflated));
    }
    for (int i = 0; i < 4; ++i) stream.adler[i] = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
    return stream;
}

}  // namespace hostapp
