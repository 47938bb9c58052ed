// A sink holds the address of the description it was handed and may write to it. The rows it is
// offered still come from the block that was decoded, as many and as long as the block holds.
#include <cstring>
#include <vector>

#include "tests/import/import_fixture.h"

namespace import_test {
namespace {

using docwriter::Bytes;

// Grows the description it keeps while rows arrive, and copies every row it is offered.
class GrowingSink final : public hostapp::SinkBase {
public:
    explicit GrowingSink(hostapp::Host& host) : SinkBase(host) {}
    ZelResult ZEL_STDCALL BeginImage(std::int32_t, AlphaDescription*, std::int32_t, PixelDescription*, std::int32_t,
                                     std::int32_t, std::int32_t*) override {
        return Admit(hostapp::Call::BeginImage);
    }
    ZelResult ZEL_STDCALL SetPixelDescription(PixelDescription* pixels) override {
        described_ = pixels;
        return Admit(hostapp::Call::SetPixelDescription);
    }
    ZelResult ZEL_STDCALL PutRow(std::int32_t row, const void* address, std::int32_t rowBytes) override {
        rows.push_back(row);
        const auto* bytes = static_cast<const std::uint8_t*>(address);
        received.insert(received.end(), bytes, bytes + rowBytes);  // reads beyond the block would show here
        described_->rows = 1000;
        described_->rowBytes *= 2;
        return Admit(hostapp::Call::PutRow);
    }
    ZelResult ZEL_STDCALL EndImage() override { return Admit(hostapp::Call::EndImage); }

    std::vector<std::int32_t> rows;
    Bytes received;

private:
    PixelDescription* described_ = nullptr;
};

TEST_F(ImportTest, RowsComeFromTheDecodedBlockWhateverTheSinkWritesIntoTheDescription) {
    docwriter::Document doc = docwriter::Rgb8(2, 3);
    doc.composite.planes = {docwriter::Plane(Bytes{1, 2, 3, 4, 5, 6}), docwriter::Plane(Bytes(6, 7)),
                            docwriter::Plane(Bytes(6, 8))};
    ASSERT_EQ(SetDocument(doc.bytes()), 0);
    GrowingSink growing(host);
    ASSERT_EQ(reader->ReadIntoReceptor(&growing, &zel_id::kPixelSink), 0);
    EXPECT_EQ(growing.rows, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(growing.received, (Bytes{1, 7, 8, 2, 7, 8, 3, 7, 8, 4, 7, 8, 5, 7, 8, 6, 7, 8}));
    EXPECT_EQ(growing.Release(), 0u);
}

}  // namespace
}  // namespace import_test
