// The test sinks: what the recording sink keeps and answers, and what the collecting sink refuses.
#include <string>
#include <vector>

#include "hostapp/pixel_sinks.h"
#include "tests/hostapp/host_fixture.h"

namespace {

using hostapp::Call;

// Feeds the two test sinks through the image calls BeginImage, SetPixelDescription, PutRow and
// EndImage. The recording sink notes each call it answers with its arguments, in order, and can be
// told what to answer; the collecting sink builds one image and refuses rows that break the
// announced order or size. This helper describes rows of one 8-bit sample per pixel, so columns
// and rowBytes are the same number.
PixelDescription Description(std::int32_t rows, std::int32_t rowBytes) {
    PixelDescription pixels{};
    pixels.rows = rows;
    pixels.columns = rowBytes;
    pixels.rowBytes = rowBytes;
    pixels.samplesPerPixel = 1;
    pixels.bitsPerSample = 8;
    return pixels;
}

TEST_F(HostTest, RecordingSinkKeepsCopiesAndRewritesTheTargetKind) {
    {
        hostapp::RecordingSink sink(host);
        sink.targetKind = kPixelKindRGB;
        AlphaDescription alpha{kPixelKindIndexed, 0, 0, 0};
        PixelDescription pixels = Description(2, 3);
        std::int32_t scratch = 0;
        ASSERT_EQ(sink.BeginImage(-2, &alpha, 1, &pixels, 0, 1, &scratch), kZelOk);
        // The sink writes its own target kind into the caller's structure, while the recorded
        // event below keeps the kind that came in.
        EXPECT_EQ(alpha.targetKind, kPixelKindRGB);
        // Changed between the two calls so that the events must differ, 3 and then 9; a sink that
        // kept the pointer would show 9 in both.
        pixels.rowBytes = 9;
        ASSERT_EQ(sink.SetPixelDescription(&pixels), kZelOk);
        std::uint8_t rows[2][3] = {{1, 2, 3}, {4, 5, 6}};
        ASSERT_EQ(sink.PutRow(0, rows[0], 3), kZelOk);
        rows[0][0] = 99;  // the sink copied the row when it was offered
        ASSERT_EQ(sink.PutRow(1, rows[1], 3), kZelOk);
        ASSERT_EQ(sink.EndImage(), kZelOk);

        ASSERT_EQ(sink.Events().size(), 5u);
        const hostapp::SinkEvent& begin = sink.Events()[0];
        EXPECT_EQ(begin.layoutCode, -2);
        // The three constants are the third, fifth and sixth arguments of BeginImage: 1, 0 and 1.
        EXPECT_EQ(begin.constants[0], 1);
        EXPECT_EQ(begin.constants[1], 0);
        EXPECT_EQ(begin.constants[2], 1);
        EXPECT_EQ(begin.alpha.targetKind, kPixelKindIndexed);  // as received
        EXPECT_EQ(begin.pixels.rowBytes, 3);
        EXPECT_EQ(sink.EventsOf(Call::SetPixelDescription).at(0)->pixels.rowBytes, 9);
        EXPECT_EQ(sink.EventsOf(Call::PutRow).at(1)->row, 1);
        EXPECT_EQ(sink.Pixels(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(host.Counts().liveObjects, 1);  // until its last Release
        // The sink is a local variable, so its last Release may end the host's count of it but
        // must not delete it.
        EXPECT_EQ(sink.Release(), 0u);
    }
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, RecordingSinkAnswersAsToldAndRefusesOnDemand) {
    hostapp::RecordingSink sink(host);
    // Positions start at 1 and are counted per kind of call. The answer applies to that one call,
    // so the third PutRow succeeds again.
    sink.AnswerAt(Call::PutRow, 2, kZelErr_SinkFinished);
    sink.AnswerAt(Call::EndImage, 1, kZelErr_NoMemory);
    const std::uint8_t row[4] = {};
    EXPECT_EQ(sink.PutRow(0, row, 4), kZelOk);
    EXPECT_EQ(sink.PutRow(1, row, 4), kZelErr_SinkFinished);
    EXPECT_EQ(sink.PutRow(2, row, 4), kZelOk);
    EXPECT_EQ(sink.EndImage(), kZelErr_NoMemory);
    EXPECT_EQ(sink.EndImage(), kZelOk);
    // A call answered with an error is still recorded, along with the answer it got.
    EXPECT_EQ(sink.EventsOf(Call::PutRow).at(1)->answer, kZelErr_SinkFinished);

    // A refused call is answered by the host and not recorded.
    host.Faults().RefuseNthOf(Call::PutRow, 1);
    EXPECT_EQ(sink.PutRow(3, row, 4), hostapp::kRefused);
    // The three rows offered before the refusal are still the only ones. The refusal hit the
    // fourth PutRow, so its count of 1 started when it was set.
    EXPECT_EQ(sink.EventsOf(Call::PutRow).size(), 3u);

    void* out = nullptr;
    ASSERT_EQ(sink.QueryInterface(&zel_id::kPixelSink, &out), kZelOk);
    EXPECT_EQ(out, static_cast<IZelPixelSink*>(&sink));
    // The query added a reference, so two releases are needed to reach zero.
    EXPECT_EQ(sink.Release(), 1u);
    EXPECT_EQ(sink.Release(), 0u);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, CollectingSinkCollectsRowsInOrder) {
    hostapp::CollectingSink sink(host);
    sink.targetKind = kPixelKindRGB;
    AlphaDescription alpha{kPixelKindCMYK, 0, 0, 0};
    PixelDescription pixels = Description(3, 2);
    std::int32_t scratch = 0;
    ASSERT_EQ(sink.BeginImage(4, &alpha, 1, &pixels, 0, 1, &scratch), kZelOk);
    ASSERT_EQ(sink.SetPixelDescription(&pixels), kZelOk);
    const std::uint8_t rows[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    for (std::int32_t row = 0; row < 3; ++row) ASSERT_EQ(sink.PutRow(row, rows[row], 2), kZelOk);
    ASSERT_EQ(sink.EndImage(), kZelOk);
    const hostapp::CollectedImage& image = sink.Image();
    // The collected image holds the kind after the rewrite, where the recording sink's event holds
    // it as received.
    EXPECT_EQ(image.alpha.targetKind, kPixelKindRGB);
    EXPECT_EQ(image.layoutCode, 4);
    EXPECT_EQ(image.rowsReceived, 3);
    EXPECT_EQ(image.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(image.ended);
    sink.Release();
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, CollectingSinkRefusesRowsOutOfTheProtocol) {
    struct Case {
        const char* name;
        bool describe;
        std::int32_t row;
        std::int32_t rowBytes;
    };
    // Each row is wrong in one way only. Row 1 of a three-row image is within the height but out
    // of turn, and the last case offers row 0 in turn with 3 bytes where 2 were announced.
    const Case cases[] = {
        {"before the description", false, 0, 2},
        {"skipping a row", true, 1, 2},
        {"beyond the last row", true, 2, 2},
        {"of another size", true, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostapp::CollectingSink sink(host);
        AlphaDescription alpha{};
        // Row 2 marks the case beyond the end: the image has two rows, and both are put first. Row
        // 2 is then next in turn and only the height can refuse it.
        PixelDescription pixels = Description(c.row == 2 ? 2 : 3, 2);
        std::int32_t scratch = 0;
        ASSERT_EQ(sink.BeginImage(0, &alpha, 1, &pixels, 0, 1, &scratch), kZelOk);
        if (c.describe) {
            ASSERT_EQ(sink.SetPixelDescription(&pixels), kZelOk);
        }
        const std::uint8_t row[3] = {};
        if (c.row == 2) {
            ASSERT_EQ(sink.PutRow(0, row, 2), kZelOk);
            ASSERT_EQ(sink.PutRow(1, row, 2), kZelOk);
        }
        EXPECT_EQ(sink.PutRow(c.row, row, c.rowBytes), kZelErr_InvalidArgument);
        // EndImage was never called; an unfinished image must not keep the host from being clean.
        sink.Release();
    }
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

}  // namespace
