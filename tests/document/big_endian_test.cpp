// Big-endian numbers read through CurrentStream: their values, and what a failed read leaves.
#include <cstdint>
#include <limits>

#include "document/big_endian.h"
#include "document/current_stream.h"
#include "tests/document/parser_session.h"

namespace parsertest {
namespace {

using docwriter::Bytes;

TEST_F(ParserTest, NumbersAreBigEndian) {
    Open(Bytes{0x80, 0x01, 0x02, 0x03, 0xFF, 0xFE});
    std::uint32_t wide = 0;
    std::uint16_t narrow = 0;
    ASSERT_EQ(imbrel::ReadBigEndian32(&wide), kZelOk);
    ASSERT_EQ(imbrel::ReadBigEndian16(&narrow), kZelOk);
    EXPECT_EQ(wide, 0x80010203u);
    EXPECT_EQ(narrow, 0xFFFEu);
    EXPECT_EQ(Position(), 6);
}

// A failed read hands back the stream's own result and leaves the output as it was.
TEST_F(ParserTest, FailedReadsLeaveTheOutput) {
    Open(Bytes{1, 2, 3});
    std::uint32_t wide = 0xDEADBEEF;
    EXPECT_EQ(imbrel::ReadBigEndian32(&wide), kZelErr_ReadFailed);
    EXPECT_EQ(wide, 0xDEADBEEFu);

    Open(Bytes{1, 2, 3});
    std::uint16_t narrow = 0xBEEF;
    host.Faults().RefuseNthOf(hostapp::Call::Read, 1);
    EXPECT_EQ(imbrel::ReadBigEndian16(&narrow), hostapp::kRefused);
    EXPECT_EQ(narrow, 0xBEEFu);

    Close();
    EXPECT_EQ(imbrel::ReadBigEndian16(&narrow), kZelErr_ReadFailed);
    EXPECT_EQ(narrow, 0xBEEFu);
}

TEST_F(ParserTest, RectangleIsTopLeftBottomRightInFileOrder) {
    Bytes bytes = docwriter::Be32(0xFFFFFFFEu);
    for (std::uint32_t value : {3u, 0x7FFFFFFFu, 0x80000000u}) {
        const Bytes more = docwriter::Be32(value);
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    Open(bytes);
    imbrel::Rectangle rect{};
    ASSERT_EQ(imbrel::ReadRectangle(&rect), kZelOk);
    EXPECT_EQ(rect.top, -2);
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.bottom, 0x7FFFFFFF);
    EXPECT_EQ(rect.right, std::numeric_limits<std::int32_t>::min());
}

// The first failing read ends the rectangle; the fields before it hold what was read.
TEST_F(ParserTest, RectangleStopsAtTheFirstFailure) {
    Open(Bytes(16, 0x01));
    imbrel::Rectangle rect{};
    host.Faults().RefuseNthOf(hostapp::Call::Read, 3);
    EXPECT_EQ(imbrel::ReadRectangle(&rect), hostapp::kRefused);
    EXPECT_EQ(host.Faults().CallsOf(hostapp::Call::Read), 3u);
    EXPECT_EQ(rect.top, 0x01010101);
    EXPECT_EQ(rect.left, 0x01010101);
}

}  // namespace
}  // namespace parsertest
