// The user mask laid over its layer: rectangles at offsets, relative and partly outside, fills and failures.
#include "pixels/mask_compositing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "tests/pixels/pixel_fixture.h"

namespace pixels_test {
namespace {

using docwriter::Bytes;
using imbrel::Placement;

// Decodes small user masks over a grey-and-alpha block and compares the alpha bytes, the stream
// position and the host's block counts with hand-worked values. A MaskCase passes through Layer,
// which builds the record, and Decode, which prepares the block, opens the stream and calls
// DecodeMaskChannel. AlphaRows then splits the block into rows and checks that the grey bytes
// survived. The later tests take the same path with a stream that ends early, rectangles that
// overflow and buffers the host refuses.
struct Rect {
    std::int32_t top, left, bottom, right;
};

constexpr std::uint8_t kColour = 0x77;       // the grey byte of every pixel, never touched by the mask
constexpr std::uint8_t kTransparency = 100;  // the alpha byte before the mask

// Cases are initialised by position, so the order of the fields matters. The fields after position
// may be left out, and then mean an 8-bit mask in colour mode 1 with more bytes after it.
struct MaskCase {
    const char* what;
    Rect layer;
    Rect mask;
    bool relative = false;
    std::uint8_t defaultColor = 9;
    bool inverted = false;
    bool multiply = false;
    Bytes stored;  // the mask's stored rows
    // Two bytes for each row of the mask, including rows outside the layer. {0, 3, 0, 2, 0, 3, 0,
    // 2} describes rows of 3, 2, 3 and 2 bytes, which make the 10 bytes expected as the position.
    Bytes table;   // big-endian counts when the rows are packed
    std::vector<Bytes> alpha;  // expected alpha bytes, row by row
    std::int32_t position;     // bytes of mask rows read
    std::int32_t colorMode = 1;
    std::int16_t depth = 8;
    bool nothingAfter = false;  // the stream ends with the mask's rows
};

class MaskCompositingTest : public PixelTest {
protected:
    imbrel::LayerRecord Layer(const MaskCase& c) {
        imbrel::LayerRecord layer;
        // Zeroes every field that is not assigned below, so no case depends on indeterminate
        // memory.
        std::memset(&layer, 0, sizeof layer);
        layer.top = c.layer.top, layer.left = c.layer.left, layer.bottom = c.layer.bottom, layer.right = c.layer.right;
        layer.maskTop = c.mask.top, layer.maskLeft = c.mask.left;
        layer.maskBottom = c.mask.bottom, layer.maskRight = c.mask.right;
        layer.maskDefaultColor = c.defaultColor;
        layer.maskPositionRelative = c.relative ? 1 : 0;
        layer.maskInverted = c.inverted ? 1 : 0;
        layer.maskEnabled = 1;
        layer.hasUserMask = 1;
        return layer;
    }

    // Decodes the mask into a grey-and-alpha block of the layer's size; returns the result.
    ZelResult Decode(const MaskCase& c, const imbrel::LayerRecord& layer, std::vector<std::uint8_t>& block) {
        document.colorMode = c.colorMode;
        document.bitDepth = c.depth;
        // A table in the case is what selects packed rows; without one the rows are raw.
        document.compression = c.table.empty() ? 0 : 1;
        document.decodeColumns = c.layer.right - c.layer.left;
        document.decodeRows = c.layer.bottom - c.layer.top;
        block.assign(static_cast<std::size_t>(document.decodeColumns * document.decodeRows * 2), kColour);
        // Alpha is the odd byte of each two-byte pixel, hence the start at 1 and the step of 2.
        for (std::size_t i = 1; i < block.size(); i += 2) block[i] = kTransparency;
        Bytes stream = c.stored;
        // With these bytes present, a read past the mask's rows succeeds and shows up in the
        // stream position rather than as a read error.
        if (!c.nothingAfter) stream.insert(stream.end(), {0xEE, 0xEE, 0xEE, 0xEE});  // the next channel's bytes
        StreamOver(stream);
        const imbrel::PixelFrame frame{block.data(), document.decodeRows, document.decodeColumns,
                                       2 * document.decodeColumns, 2, 1, c.depth == 16 ? 2 : 1, nullptr};
        // In CMYK turned into RGB the alpha sample's polarity is reversed.
        const bool reversed = c.colorMode == 4;
        // In mode 4 the flag handed over is the opposite of c.inverted, yet the CMYK cases expect
        // 0x30 to stay 0x30 when plain and to become 0xCF when inverted. The final 1 is the offset
        // of the alpha byte in the pixel.
        const imbrel::SampleTarget target{c.multiply ? Placement::Multiply : Placement::Store, c.inverted != reversed,
                                          1};
        // RowSource gets only a pointer to these bytes, so the copy has to live until
        // DecodeMaskChannel returns.
        const std::vector<std::uint8_t> table(c.table.begin(), c.table.end());
        const imbrel::RowSource rows{imbrel::RowStorage::Stored, table.empty() ? nullptr : table.data()};
        return imbrel::DecodeMaskChannel(document, frame, target, rows, layer);
    }

    static std::vector<Bytes> AlphaRows(const std::vector<std::uint8_t>& block, std::int32_t columns) {
        std::vector<Bytes> rows;
        for (std::size_t i = 0; i < block.size(); i += 2) {
            // A new row begins when the pixel index is a multiple of columns, so columns must not
            // be 0. With 4 columns, byte 8 is pixel 4 and opens the second row.
            if ((i / 2) % static_cast<std::size_t>(columns) == 0) rows.emplace_back();
            rows.back().push_back(block[i + 1]);
            EXPECT_EQ(block[i], kColour) << "the mask wrote a colour byte";
        }
        return rows;
    }
};

TEST_F(MaskCompositingTest, EveryLayerPixelGetsTheMaskOrTheDefaultColour) {
    // Over an alpha of 100 these give 100, 50 (100 x 128 / 255 = 50.2), 0 and 20 (100 x 51 / 255).
    const Bytes mask2x2 = {255, 128, 0, 51};
    // Outside the mask the default colour is treated like a mask sample: 200 scales 100 to 78, and
    // 0x10 inverted is stored as 0xEF. A mask at columns 8 to 12 over a layer starting at 10 loses
    // the first two samples of each row, so 1, 2, 3, 4 leaves 3, 4. The packed row 0xFF, 7 unpacks
    // to 7, 7.
    const MaskCase cases[] = {
        {"inside the layer, scaling the transparency", {0, 0, 4, 4}, {1, 1, 3, 3}, false, 0, false, true, mask2x2, {},
         {{0, 0, 0, 0}, {0, 100, 50, 0}, {0, 0, 20, 0}, {0, 0, 0, 0}}, 4},
        {"default 255 keeps the transparency", {0, 0, 4, 4}, {1, 1, 3, 3}, false, 255, false, true, mask2x2, {},
         {{100, 100, 100, 100}, {100, 100, 50, 100}, {100, 0, 20, 100}, {100, 100, 100, 100}}, 4},
        {"default 200 scales it", {0, 0, 4, 4}, {1, 1, 3, 3}, false, 200, false, true, mask2x2, {},
         {{78, 78, 78, 78}, {78, 100, 50, 78}, {78, 0, 20, 78}, {78, 78, 78, 78}}, 4},
        {"inverted, replacing", {0, 0, 4, 4}, {1, 1, 3, 3}, false, 0x10, true, false, {0x30, 0x00, 0xFF, 0x80}, {},
         {{0xEF, 0xEF, 0xEF, 0xEF}, {0xEF, 0xCF, 0xFF, 0xEF}, {0xEF, 0x00, 0x7F, 0xEF}, {0xEF, 0xEF, 0xEF, 0xEF}}, 4},
        {"relative to the layer", {10, 20, 14, 24}, {0, 0, 2, 2}, true, 0, false, false, {1, 2, 3, 4}, {},
         {{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 4},
        {"starting left of the layer", {0, 10, 2, 14}, {0, 8, 2, 12}, false, 9, false, false,
         {1, 2, 3, 4, 5, 6, 7, 8}, {}, {{3, 4, 9, 9}, {7, 8, 9, 9}}, 8},
        {"reaching right of the layer", {0, 10, 2, 14}, {0, 12, 2, 20}, false, 9, false, false,
         {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18}, {}, {{9, 9, 1, 2}, {9, 9, 11, 12}}, 16},
        {"wholly right: rows read, placed nowhere", {0, 10, 2, 14}, {0, 20, 2, 22}, false, 9, false, false,
         {1, 2, 3, 4}, {}, {{9, 9, 9, 9}, {9, 9, 9, 9}}, 4},
        {"two packed rows above the layer are read and dropped", {2, 0, 4, 2}, {0, 0, 4, 2}, false, 9, false, false,
         {0x01, 1, 2, 0xFF, 3, 0x01, 5, 6, 0xFF, 7}, {0, 3, 0, 2, 0, 3, 0, 2}, {{5, 6}, {7, 7}}, 10},
        {"wholly above: only the mask's own rows are read", {10, 0, 12, 2}, {0, 0, 3, 2}, false, 9, false, false,
         {1, 2, 3, 4, 5, 6}, {}, {{9, 9}, {9, 9}}, 6},
        {"wholly below: nothing is read", {0, 0, 2, 2}, {5, 0, 7, 2}, false, 9, false, false, {1, 2, 3, 4}, {},
         {{9, 9}, {9, 9}}, 0},
        {"a raw row has the mask's width", {0, 0, 1, 2}, {0, 0, 1, 6}, false, 9, false, false, {1, 2, 3, 4, 5, 6}, {},
         {{1, 2}}, 6},
        {"bottom above top: no mask rows", {0, 0, 1, 2}, {3, 0, 1, 2}, false, 9, false, false, {1, 2}, {}, {{9, 9}},
         0},
        {"2^31 - 2 rows of no columns above the layer: nothing to pass over", {0, 0, 1, 2}, {-0x7FFFFFFE, 0, 1, 0},
         false, 9, false, false, {}, {}, {{9, 9}}, 0},
        {"CMYK turned into RGB: stored mask and default colour as they are", {0, 0, 1, 2}, {0, 0, 1, 1}, false, 0x10,
         false, false, {0x30}, {}, {{0x30, 0x10}}, 1, 4},
        {"CMYK inverted", {0, 0, 1, 2}, {0, 0, 1, 1}, false, 0x10, true, false, {0x30}, {}, {{0xCF, 0xEF}}, 1, 4},
        {"16-bit mask: the high byte", {0, 0, 1, 3}, {0, 0, 1, 2}, false, 9, false, false, {0x12, 0x34, 0xAB, 0xCD},
         {}, {{0x12, 0xAB, 9}}, 4, 1, 16},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.what);
        const imbrel::LayerRecord layer = Layer(c);
        std::vector<std::uint8_t> block;
        EXPECT_EQ(Decode(c, layer, block), 0);
        EXPECT_EQ(AlphaRows(block, c.layer.right - c.layer.left), c.alpha);
        // Clipped samples are still read: the mask reaching right of the layer uses all 16 bytes
        // though only four are placed. A mask wholly below uses none.
        EXPECT_EQ(StreamPosition(), c.position);
        // The record keeps the rectangle as read, relative or not.
        EXPECT_EQ(layer.maskTop, c.mask.top);
        EXPECT_EQ(layer.maskRight, c.mask.right);
        EXPECT_EQ(host.Counts().liveBlocks, 0) << "row buffers given back";
    }
}

// The mask covers rows 1 and 2 of four. Row 1 is complete and keeps 1, 2; row 2 keeps its old
// alpha of 100; rows 0 and 3, outside the mask, hold the default 9 even though the decode failed.
TEST_F(MaskCompositingTest, FailedRowKeepsWhatWasWrittenBeforeIt) {
    // The second of the two mask rows lacks a byte, and nothing follows it.
    MaskCase c{"", {0, 0, 4, 2}, {1, 0, 3, 2}, false, 9, false, false, {1, 2, 3}, {}, {}, 0};
    // Otherwise an 0xEE byte would complete the second row as 3, 0xEE and the read would succeed.
    c.nothingAfter = true;
    std::vector<std::uint8_t> block;
    EXPECT_EQ(Decode(c, Layer(c), block), kZelErr_ReadFailed);
    EXPECT_EQ(AlphaRows(block, 2), (std::vector<Bytes>{{9, 9}, {1, 2}, {100, 100}, {9, 9}}));
    EXPECT_EQ(host.Counts().liveBlocks, 0);
}

TEST_F(MaskCompositingTest, RectanglesThatDoNotFitAreRefusedBeforeAnyBlock) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // The height case is the smallest that fails: 1 - (kMin + 1) is 2^31, one more than kMax. In
    // the relative cases the mask's own size fits, and only adding the layer's corner leaves the
    // range: kMax - 5 + 10, and kMin + 5 - 10.
    const struct {
        const char* what;
        Rect layer;
        Rect mask;
        bool relative;
    } cases[] = {
        {"width beyond 32 bits", {0, 0, 1, 1}, {0, kMin, 1, kMax}, false},
        {"height beyond 32 bits", {0, 0, 1, 1}, {kMin + 1, 0, 1, 1}, false},
        {"relative edge beyond 32 bits", {0, 10, 1, 11}, {0, kMax - 5, 1, kMax}, true},
        {"relative top beyond 32 bits", {-10, 0, -9, 1}, {kMin + 5, 0, 1, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MaskCase mc{};
        mc.layer = c.layer;
        mc.mask = c.mask;
        mc.relative = c.relative;
        imbrel::MaskArea area{};
        EXPECT_FALSE(imbrel::LocateMask(Layer(mc), &area));
        // Taken just before Decode, so the comparison below covers every block requested during
        // the call.
        const std::int64_t requested = host.Counts().blocksRequested;
        std::vector<std::uint8_t> block;
        // The refusal is reported as kZelErr_NoMemory although no block was asked for.
        EXPECT_EQ(Decode(mc, Layer(mc), block), kZelErr_NoMemory);
        EXPECT_EQ(host.Counts().blocksRequested, requested);
        EXPECT_EQ(AlphaRows(block, 1), std::vector<Bytes>(1, Bytes{kTransparency})) << "nothing written";
    }
    // A negative width is no overflow: it counts as 0, and the layer gets the default colour.
    MaskCase negative{"", {0, 0, 1, 1}, {0, kMax, 1, kMin}, false, 9, false, false, {}, {}, {}, 0};
    imbrel::MaskArea area{};
    ASSERT_TRUE(imbrel::LocateMask(Layer(negative), &area));
    // kMin - kMax wraps to 1 in 32 bits, so a width of 0 shows that the sign of the true
    // difference counts.
    EXPECT_EQ(area.width, 0);
    std::vector<std::uint8_t> block;
    ASSERT_EQ(Decode(negative, Layer(negative), block), 0);
    EXPECT_EQ(AlphaRows(block, 1), std::vector<Bytes>(1, Bytes{9}));
}

TEST_F(MaskCompositingTest, RefusedBufferWritesNothing) {
    // Refuses the first block request in one pass and the second in the other; both must end the
    // decode in the same way.
    for (std::uint64_t n : {1, 2}) {
        SCOPED_TRACE(n);
        const MaskCase c{"", {0, 0, 2, 2}, {0, 0, 1, 1}, false, 9, false, false, {1}, {}, {}, 0};
        host.Faults().RefuseNthOf(hostapp::Call::AllocateBlock, n);
        std::vector<std::uint8_t> block;
        EXPECT_EQ(Decode(c, Layer(c), block), kZelErr_NoMemory);
        host.Faults().Clear();
        EXPECT_EQ(AlphaRows(block, 2), std::vector<Bytes>(2, Bytes(2, kTransparency)));
        // Position 0 for both values of n means that both buffers are obtained before the first
        // row is read.
        EXPECT_EQ(StreamPosition(), 0);
        // With n = 2 the first buffer was already granted, so the failing path has to give it
        // back.
        EXPECT_EQ(host.Counts().liveBlocks, 0);
    }
}

}  // namespace
}  // namespace pixels_test
