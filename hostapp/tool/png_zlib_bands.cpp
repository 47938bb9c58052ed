// Deflating bands of filtered rows in parallel and joining them into one zlib stream.
#include "hostapp/tool/png_zlib_bands.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "hostapp/tool/parallel_tasks.h"
#include "hostapp/tool/png_row_filter.h"

namespace hostapp {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBandBytes = std::size_t{1} << 18;
constexpr std::size_t kWindowBytes = std::size_t{1} << 15;
constexpr std::size_t kRowsAtOnceBytes = std::size_t{1} << 15;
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

    // Ready for another band, keeping the memory.
    void Reset() {
        if (deflateReset(&stream_) != Z_OK) throw std::runtime_error("zlib cannot start another band");
    }

    void Prime(const std::uint8_t* window, std::size_t size) {
        if (deflateSetDictionary(&stream_, window, static_cast<uInt>(size)) != Z_OK) {
            throw std::runtime_error("zlib refuses the preceding rows as a dictionary");
        }
    }

    // Deflates all of input onto the end of out, with Z_NO_FLUSH, Z_SYNC_FLUSH or Z_FINISH.
    void Deflate(const Bytes& input, int flush, Bytes& out) {
        std::size_t consumed = 0;
        for (;;) {
            if (stream_.avail_in == 0 && consumed < input.size()) {
                const std::size_t piece = std::min(input.size() - consumed, kLargestPiece);
                stream_.next_in = const_cast<Bytef*>(input.data() + consumed);
                stream_.avail_in = static_cast<uInt>(piece);
                consumed += piece;
            }
            stream_.next_out = buffer_.data();
            stream_.avail_out = static_cast<uInt>(buffer_.size());
            const bool allGiven = consumed == input.size();
            const int result = deflate(&stream_, allGiven ? flush : Z_NO_FLUSH);
            out.insert(out.end(), buffer_.data(), buffer_.data() + (buffer_.size() - stream_.avail_out));
            if (result == Z_STREAM_END) return;
            if (result != Z_OK && result != Z_BUF_ERROR) throw std::runtime_error("zlib failed to deflate the image data");
            // Done once zlib holds all of the input and, for a flush, has left output space unused.
            if (allGiven && stream_.avail_in == 0 && stream_.avail_out != 0 && flush != Z_FINISH) return;
        }
    }

private:
    z_stream stream_{};
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(std::size_t{1} << 16);
};

// A band's deflated bytes, and the Adler-32 and length of the filtered rows they hold.
struct BandWork {
    DeflatedBand deflated;
    std::uint32_t adler = 0;
    std::size_t filteredBytes = 0;
};

// What a worker keeps from one band to the next: zlib's state, the filter's rows, the buffer.
class BandDeflater {
public:
    BandDeflater(const PngImage& image, int level)
        : image_(image), filter_(image), deflater_(level, StrategyFor(image)) {}

    // The rows go through zlib a few at a time, so that the filtered bytes stay in the cache.
    BandWork Deflate(std::uint32_t first, std::uint32_t end) {
        deflater_.Reset();
        const std::size_t stride = image_.RowBytes() + 1;
        if (first > 0) {
            // Filtered again here, so that no band waits for another.
            const auto windowRows =
                static_cast<std::uint32_t>(std::min<std::size_t>(first, (kWindowBytes + stride - 1) / stride));
            filtered_.clear();
            filter_.Append(first - windowRows, first, filtered_);
            const std::size_t size = std::min(filtered_.size(), kWindowBytes);
            deflater_.Prime(filtered_.data() + filtered_.size() - size, size);
        }
        BandWork work;
        work.deflated.bytes.reserve(std::size_t{end - first} * stride);
        uLong adler = adler32_z(0, nullptr, 0);
        const auto rowsAtOnce = static_cast<std::uint32_t>(std::max<std::size_t>(1, kRowsAtOnceBytes / stride));
        for (std::uint32_t y = first; y < end;) {
            const std::uint32_t next = end - y > rowsAtOnce ? y + rowsAtOnce : end;
            filtered_.clear();
            filter_.Append(y, next, filtered_);
            adler = adler32_z(adler, filtered_.data(), filtered_.size());
            work.filteredBytes += filtered_.size();
            const int flush = next < end ? Z_NO_FLUSH : end == image_.height ? Z_FINISH : Z_SYNC_FLUSH;
            deflater_.Deflate(filtered_, flush, work.deflated.bytes);
            y = next;
        }
        work.adler = static_cast<std::uint32_t>(adler);
        work.deflated.crc = static_cast<std::uint32_t>(
            crc32_z(crc32_z(0, nullptr, 0), work.deflated.bytes.data(), work.deflated.bytes.size()));
        return work;
    }

private:
    const PngImage& image_;
    RowFilter filter_;
    RawDeflater deflater_;
    Bytes filtered_;
};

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
    // Made by the worker that uses it, on its first band.
    std::vector<std::optional<BandDeflater>> deflaters(imbrel_tool::WorkerThreads(count, compression.workers));
    imbrel_tool::RunTasks(count, compression.workers, [&](std::size_t b, std::size_t worker) {
        const auto first = static_cast<std::uint32_t>(b * rowsPerBand);
        const auto end = static_cast<std::uint32_t>(std::min<std::size_t>(first + std::size_t{rowsPerBand}, image.height));
        if (!deflaters[worker]) deflaters[worker].emplace(image, compression.level);
        work[b] = deflaters[worker]->Deflate(first, end);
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
