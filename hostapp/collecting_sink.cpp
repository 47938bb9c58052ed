// A pixel sink that collects the delivered image and refuses calls out of the protocol's order.
#include "hostapp/host_internals.h"
#include "hostapp/pixel_sinks.h"

namespace hostapp {

namespace {
// Larger descriptions are refused rather than collected.
constexpr std::int64_t kLargestImageBytes = std::int64_t{1} << 30;
}  // namespace

CollectingSink::CollectingSink(Host& host) : SinkBase(host) {}

// Starts a new image and drops what was collected before. Clearing described_ makes PutRow refuse
// rows until SetPixelDescription has been called for this image. A set targetKind is written into
// the caller's structure before that is copied, so image_.alpha holds it as well.
ZelResult ZEL_STDCALL CollectingSink::BeginImage(std::int32_t layoutCode, AlphaDescription* alpha, std::int32_t,
                                                 PixelDescription* pixels, std::int32_t, std::int32_t,
                                                 std::int32_t*) {
    if (const ZelResult admitted = Admit(Call::BeginImage); admitted != kZelOk) return admitted;
    if (alpha == nullptr || pixels == nullptr) return Misused(host_);
    if (targetKind) alpha->targetKind = *targetKind;
    image_ = CollectedImage{};
    image_.layoutCode = layoutCode;
    image_.alpha = *alpha;
    begun_ = true;
    described_ = false;
    return kZelOk;
}

ZelResult ZEL_STDCALL CollectingSink::SetPixelDescription(PixelDescription* pixels) {
    if (const ZelResult admitted = Admit(Call::SetPixelDescription); admitted != kZelOk) return admitted;
    if (pixels == nullptr) return Misused(host_);
    // Negative values are ruled out first, since two of them would give a positive product. The
    // product is taken in 64 bits: 65536 rows of 65536 bytes would wrap to 0 in 32 bits and pass
    // the limit.
    if (!begun_ || pixels->rows < 0 || pixels->rowBytes < 0 ||
        std::int64_t{pixels->rows} * pixels->rowBytes > kLargestImageBytes) {
        return kZelErr_InvalidArgument;
    }
    image_.pixels = *pixels;
    image_.bytes.clear();
    // The size was checked above, so this asks for 1 GiB at most, and the rows can then be
    // appended without moving the bytes.
    image_.bytes.reserve(static_cast<std::size_t>(pixels->rows) * static_cast<std::size_t>(pixels->rowBytes));
    image_.rowsReceived = 0;
    described_ = true;
    return kZelOk;
}

ZelResult ZEL_STDCALL CollectingSink::PutRow(std::int32_t row, const void* address, std::int32_t rowBytes) {
    if (const ZelResult admitted = Admit(Call::PutRow); admitted != kZelOk) return admitted;
    // Rows must come in order, once each and at full width: after rows 0 and 1, only row 2 is
    // taken. A rejected row leaves rowsReceived alone, so the same row can be sent again.
    if (!described_ || image_.ended || row != image_.rowsReceived || row >= image_.pixels.rows ||
        rowBytes != image_.pixels.rowBytes || (rowBytes > 0 && address == nullptr)) {
        return kZelErr_InvalidArgument;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(address);
    image_.bytes.insert(image_.bytes.end(), bytes, bytes + rowBytes);
    ++image_.rowsReceived;
    return kZelOk;
}

ZelResult ZEL_STDCALL CollectingSink::EndImage() {
    if (const ZelResult admitted = Admit(Call::EndImage); admitted != kZelOk) return admitted;
    // Only BeginImage is required here. An image may end with fewer rows than described, and
    // rowsReceived tells how many came.
    if (!begun_) return kZelErr_InvalidArgument;
    image_.ended = true;
    return kZelOk;
}

}  // namespace hostapp
