// Host byte streams over memory and files: reads at and past the end, buffering, open state.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/temporary_file.h"
#include "tests/hostapp/host_fixture.h"

namespace {

// Reads memory, file and sparse storages through the same stream interface and compares bytes,
// results, positions and host counters with what is expected. Generated content goes through one
// table of seeks and reads for both memory and file streams, so the two must behave alike. Other
// tests cover the largest position, the open and close rules, and how a factory finds or refuses
// what it is asked to open. Where a case needs counters that start from zero, it builds a host of
// its own instead of using the fixture's.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The product alone repeats every 256 bytes; the shifted index changes every 512. Byte 0 is 0,
    // byte 512 is 1 and byte 65536 is 128, so data taken from one buffer too early or too late
    // does not match.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 9));
    return bytes;
}

// One seek followed by one read. When complete is false the read must fail, even if some of its
// bytes lie inside the content.
struct ReadCase {
    std::int32_t position;
    std::int32_t count;
    bool complete;  // all count bytes arrive
};

// Three buffers and a bit; the cases cross buffer boundaries, start inside and beyond the end.
constexpr std::int32_t kBuffer = 64 * 1024;
// 3 * 65536 + 777 = 197385 bytes, so the last buffer is only partly filled.
constexpr std::int32_t kLength = 3 * kBuffer + 777;
// The read of kBuffer + 2 bytes at kBuffer - 1 takes the last byte of one buffer, a whole one, and
// the first byte of the next. The reads of 300 and 301 bytes at kLength - 300 differ by the single
// byte that lies past the end. Seeking to the end or beyond must succeed; there, a read of no
// bytes succeeds and a read of one fails.
const ReadCase kReads[] = {
    {0, 1, true},
    {0, 300, true},
    {kBuffer - 10, 20, true},
    {kBuffer - 1, kBuffer + 2, true},
    {5, 2 * kBuffer, true},
    {2 * kBuffer + 100, 300, true},
    {kLength - 300, 300, true},
    {kLength - 300, 301, false},
    {kLength, 0, true},
    {kLength, 1, false},
    {kLength + 5000, 4, false},
    {100, kLength, false},
    {0, kLength, true},
};

// Every case seeks first, so the position a failed read leaves behind cannot affect the next one.
void ExpectReads(IZelByteStream* stream, const std::vector<std::uint8_t>& content) {
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE("read of " + std::to_string(c.count) + " at " + std::to_string(c.position));
        ASSERT_EQ(stream->SetPosition(c.position), kZelOk);
        // The extra byte is a guard: it must still be 0xEE after a complete read. It also keeps
        // the buffer from being empty when count is 0.
        std::vector<std::uint8_t> got(static_cast<std::size_t>(c.count) + 1, 0xEE);
        const ZelResult result = stream->Read(got.data(), c.count, nullptr);
        if (!c.complete) {
            EXPECT_EQ(result, kZelErr_ReadFailed);
            // Neither the buffer nor the position is checked after a failed read, so nothing here
            // fixes what they hold.
            continue;
        }
        ASSERT_EQ(result, kZelOk);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + c.count, content.begin() + c.position));
        EXPECT_EQ(got[static_cast<std::size_t>(c.count)], 0xEE);  // nothing written past count
        std::int32_t position = 0;
        ASSERT_EQ(stream->GetPosition(&position), kZelOk);
        EXPECT_EQ(position, c.position + c.count);
    }
}

TEST_F(HostTest, MemoryStreamReadsAtAndPastTheEnd) {
    const std::vector<std::uint8_t> content = Pattern(kLength);
    IZelByteStream* stream = OpenOn(host.NewMemoryStorage(content));
    ExpectReads(stream, content);
    Done(stream);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, FileStreamReadsCorrectlyAcrossItsBuffer) {
    const std::vector<std::uint8_t> content = Pattern(kLength);
    TemporaryFile file(content);
    IZelByteStream* stream = OpenOn(host.NewFileStorage(file.Path()));
    ExpectReads(stream, content);
    Done(stream);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, FileStreamServesRowSizedReadsFromItsBuffer) {
    const std::vector<std::uint8_t> content = Pattern(kLength);
    TemporaryFile file(content);
    IZelByteStream* stream = OpenOn(host.NewFileStorage(file.Path()));
    std::vector<std::uint8_t> row(300);
    std::vector<std::uint8_t> all;
    // Stops before a read that would cross the end: 657 rows make 197100 bytes, and the last 285
    // stay unread. Rows of 300 do not divide a buffer evenly, so some of them span two buffers.
    while (all.size() + row.size() <= content.size()) {
        ASSERT_EQ(stream->Read(row.data(), 300, nullptr), kZelOk);
        all.insert(all.end(), row.begin(), row.end());
    }
    EXPECT_TRUE(std::equal(all.begin(), all.end(), content.begin()));
    // The rows reach past 3 * 65536 = 196608 into the fourth, partly filled buffer, hence four.
    EXPECT_LE(host.Counts().fileReads, 4);  // one per buffer, not one per row
    Done(stream);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, SparseStreamReadsInsideItsPiecesOnly) {
    IZelByteStream* stream = OpenOn(host.NewSparseStorage({{0, {1, 2, 3}}, {1000, {7, 8, 9, 10}}}, 5000));
    // Content exists at 0 to 2 and at 1000 to 1003, in a storage of 5000 bytes. A read fails as
    // soon as one of its bytes is in a gap: 3 bytes at 1 would need byte 3, and 2 bytes at 1003
    // would need byte 1004. Position 4999 is within the length but in no piece.
    const struct {
        std::int32_t position;
        std::vector<std::uint8_t> bytes;  // what a read of their count gives; empty: the read fails
        std::int32_t count;
    } reads[] = {
        {0, {1, 2, 3}, 3}, {1, {}, 3}, {500, {}, 1}, {1000, {7, 8, 9, 10}, 4}, {1002, {9, 10}, 2}, {1003, {}, 2},
        {4999, {}, 1},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.position);
        ASSERT_EQ(stream->SetPosition(r.position), kZelOk);
        std::vector<std::uint8_t> got(static_cast<std::size_t>(r.count));
        const ZelResult result = stream->Read(got.data(), r.count, nullptr);
        EXPECT_EQ(result, r.bytes.empty() ? kZelErr_ReadFailed : kZelOk);
        if (!r.bytes.empty()) {
            EXPECT_EQ(got, r.bytes);
        }
    }
    Done(stream);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

// Positions end at the reach: the last byte before it can be read, a read that would end beyond it
// is misuse, as a host that addresses 31 bits cannot serve it.
TEST_F(HostTest, AReadEndingBeyondTheStreamsReachIsMisuse) {
    // Four bytes from here end exactly at the reach, which must still be a valid position to
    // report. The storage is longer than that, so its own end is not what limits the read.
    const std::int64_t last = hostapp::kStreamReach - 4;
    IZelByteStream* stream = OpenOn(host.NewSparseStorage({{last, {1, 2, 3, 4}}}, hostapp::kStreamReach + 1000));
    std::uint8_t bytes[5] = {};
    ASSERT_EQ(stream->SetPosition(static_cast<std::int32_t>(last)), kZelOk);
    EXPECT_EQ(stream->Read(bytes, 4, nullptr), kZelOk);
    std::int32_t position = 0;
    ASSERT_EQ(stream->GetPosition(&position), kZelOk);
    EXPECT_EQ(position, hostapp::kStreamReach);
    EXPECT_EQ(host.Counts().misuse, 0);
    ASSERT_EQ(stream->SetPosition(static_cast<std::int32_t>(last)), kZelOk);
    // Ends one byte beyond the reach. The misuse count below is what sets this apart from an
    // ordinary failed read.
    EXPECT_NE(stream->Read(bytes, 5, nullptr), kZelOk);
    EXPECT_EQ(host.Counts().misuse, 1);
    Done(stream);
}

// A file larger than 2 GB (sparse, so it takes no room) opens, and reads up to the reach.
TEST_F(HostTest, FileStreamOfAFileLargerThanItsReach) {
    TemporaryFile file({1, 2, 3});
    // Growing the file fills it with zeros after the three bytes. The 64-bit operand is needed
    // because 3 << 30 does not fit in a 32-bit int.
    std::filesystem::resize_file(file.Path(), std::uint64_t{3} << 30);
    IZelByteStream* stream = OpenOn(host.NewFileStorage(file.Path()));
    ASSERT_NE(stream, nullptr);
    // Filled with 9, so the zeros expected below must have been written by the read.
    std::uint8_t bytes[4] = {9, 9, 9, 9};
    ASSERT_EQ(stream->SetPosition(static_cast<std::int32_t>(hostapp::kStreamReach - 4)), kZelOk);
    EXPECT_EQ(stream->Read(bytes, 4, nullptr), kZelOk);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), std::vector<std::uint8_t>(4, 0));
    // Going back to the start shows that the far seek did not disturb reads of the real content.
    ASSERT_EQ(stream->SetPosition(0), kZelOk);
    EXPECT_EQ(stream->Read(bytes, 3, nullptr), kZelOk);
    EXPECT_EQ(bytes[2], 3);
    Done(stream);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

// A stream of three bytes on a host of its own, made and not opened.
struct UnopenedStream {
    // ASSERT macros return from the function and cannot be used in a constructor, so a failure
    // here is only recorded. Tests therefore check stream for null before they use it.
    UnopenedStream() {
        void* out = nullptr;
        host.Services()->CreateInstance(&zel_id::kHostServicesClass, &zel_id::kStreamFactory, &out);
        factory = static_cast<IZelStreamFactory*>(out);
        storage = host.NewMemoryStorage({1, 2, 3});
        StreamFormatSpec spec{};
        EXPECT_EQ(factory->CreateStreamOnStorage(storage, &spec, &stream), kZelOk);
    }
    // The stream, its storage and the factory go back to the host.
    void GiveBack() {
        // Gives up the three references taken in the constructor. It closes nothing, so the test
        // decides how many times Close is called.
        stream->Release();
        storage->Release();
        factory->Release();
    }

    // A host for each instance, so that its misuse count and its clean state come from one case
    // alone.
    hostapp::Host host;
    IZelStreamFactory* factory = nullptr;
    IZelUnknown* storage = nullptr;
    IZelByteStream* stream = nullptr;
};

TEST_F(HostTest, StreamsMustBeOpenAndCountsMustBeSane) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        ZelResult (*call)(IZelByteStream*);
    };
    const Case cases[] = {
        {"Read", [](IZelByteStream* s) { std::uint8_t b; return s->Read(&b, 1, nullptr); }},
        {"GetPosition", [](IZelByteStream* s) { std::int32_t p; return s->GetPosition(&p); }},
        {"SetPosition", [](IZelByteStream* s) { return s->SetPosition(0); }},
    };
    // A stream that was closed must refuse these calls just like one that was never opened.
    for (bool openedAndClosed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (openedAndClosed ? " after Close" : " before Open"));
            UnopenedStream fresh;
            ASSERT_NE(fresh.stream, nullptr);
            if (openedAndClosed) {
                ASSERT_EQ(fresh.stream->Open(0, 1), kZelOk);
                ASSERT_EQ(fresh.stream->Close(), kZelOk);
            }
            EXPECT_NE(c.call(fresh.stream), kZelOk);
            // Exactly one, which also shows that the Open and Close before it were not counted as
            // misuse.
            EXPECT_EQ(fresh.host.Counts().misuse, 1);
            fresh.GiveBack();
        }
    }

    IZelByteStream* stream = OpenOn(host.NewMemoryStorage({1, 2, 3}));
    std::uint8_t bytes[3] = {};
    EXPECT_NE(stream->Read(bytes, -1, nullptr), kZelOk);
    EXPECT_NE(stream->SetPosition(-1), kZelOk);
    // One for the negative count and one for the negative position. This is read before the second
    // Open, so the test does not fix whether that adds to it.
    EXPECT_EQ(host.Counts().misuse, 2);
    EXPECT_EQ(stream->Open(0, 1), kZelErr_InvalidArgument);  // already open
    Done(stream);
}

// A stream whose Open failed may hold what a partly successful open took, so a plug-in closes
// every stream it was handed exactly once, opened or not; Close on a stream that is not open is harmless.
TEST_F(HostTest, AStreamIsGivenBackCleanAfterExactlyOneClose) {
    // Whether the stream was opened makes no difference to the outcome; the number of closes does,
    // and only one is clean.
    const struct {
        const char* what;
        bool opened;
        int closes;
        bool clean;
    } cases[] = {
        {"never opened, closed once", false, 1, true},
        {"opened, closed once", true, 1, true},
        {"never opened, never closed", false, 0, false},
        {"opened, never closed", true, 0, false},
        {"opened, closed twice", true, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnopenedStream fresh;
        ASSERT_NE(fresh.stream, nullptr);
        if (c.opened) {
            ASSERT_EQ(fresh.stream->Open(0, 1), kZelOk);
        }
        // The second Close also returns kZelOk, so a plug-in gets no error from closing twice.
        // Only the host's clean state shows it.
        for (int i = 0; i < c.closes; ++i) EXPECT_EQ(fresh.stream->Close(), kZelOk);
        fresh.GiveBack();
        EXPECT_EQ(fresh.host.Counts().misuse, 0);
        EXPECT_EQ(fresh.host.Clean(), c.clean) << fresh.host.Describe();
    }
}

TEST_F(HostTest, FormatTableFillsTheSpecThatTheStreamFactoryRecords) {
    auto* table = Service<IZelFormatTable>(zel_id::kFormatTable);
    // Holds 0x5A5A in the member that the look-up must leave alone, which is checked below.
    StreamFormatSpec spec{0, 0x5A5A, 0, 1, -1, 0x7FFFFFFF};
    ASSERT_EQ(table->LookUpFormat("kZelCfFormat_IB30", &spec), kZelOk);
    EXPECT_EQ(host.LastFormatName(), "kZelCfFormat_IB30");
    EXPECT_EQ(spec.unwritten, 0x5A5A);
    EXPECT_EQ(spec.kind, hostapp::kLookedUpFormat.kind);
    EXPECT_EQ(spec.flags, hostapp::kLookedUpFormat.flags);
    EXPECT_EQ(spec.limitHigh, hostapp::kLookedUpFormat.limitHigh);
    StreamFormatSpec other{};
    // A look-up that fails still records the name it was asked for.
    EXPECT_NE(table->LookUpFormat("kZelCfFormat_TIFF", &other), kZelOk);
    EXPECT_EQ(host.LastFormatName(), "kZelCfFormat_TIFF");
    table->Release();

    auto* factory = Service<IZelStreamFactory>(zel_id::kStreamFactory);
    IZelUnknown* storage = host.NewMemoryStorage({1});
    IZelByteStream* stream = nullptr;
    ASSERT_EQ(factory->CreateStreamOnStorage(storage, &spec, &stream), kZelOk);
    // Compares all bytes, so the member the look-up left alone must reach the factory unchanged
    // too.
    EXPECT_EQ(std::memcmp(&host.LastStreamSpec(), &spec, sizeof spec), 0);
    stream->Release();
    storage->Release();

    // Only this host's own storages can be opened.
    hostapp::Host otherHost;
    // A proper storage, refused only because it belongs to another host.
    IZelUnknown* foreign = otherHost.NewMemoryStorage({1});
    EXPECT_NE(factory->CreateStreamOnStorage(foreign, &spec, &stream), kZelOk);
    // The variable still held the address of the stream released above, so null shows that the
    // refused call cleared it.
    EXPECT_EQ(stream, nullptr);
    hostapp::PropertyBag* notAStorage = host.NewBag();
    EXPECT_NE(factory->CreateStreamOnStorage(notAStorage, &spec, &stream), kZelOk);
    EXPECT_EQ(host.Counts().misuse, 2);
    foreign->Release();
    notAStorage->Release();
    factory->Release();
}

TEST_F(HostTest, PathsFindMemoryFilesFirstThenTheDisk) {
    const std::vector<std::uint8_t> onDisk = {'d', 'i', 's', 'k'};
    TemporaryFile file(onDisk);
    host.AddMemoryFile("doc.imb", {'m', 'e', 'm'});
    auto* factory = Service<IZelStreamFactory>(zel_id::kStreamFactory);

    struct Case {
        std::string path;
        std::string content;  // empty: no such file
    };
    // A name known only in memory, a path that exists on disk, and the same path with a suffix
    // that matches neither.
    const Case cases[] = {{"doc.imb", "mem"}, {file.Path(), "disk"}, {file.Path() + ".missing", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const hostapp::FileSpecification spec = hostapp::Host::MakeFileSpecification(c.path);
        IZelByteStream* stream = nullptr;
        const ZelResult result = factory->CreateStreamOnPath(&spec, &stream);
        if (c.content.empty()) {
            EXPECT_EQ(result, hostapp::kNoSuchFile);
            EXPECT_EQ(stream, nullptr);
            continue;
        }
        ASSERT_EQ(result, kZelOk);
        ASSERT_EQ(stream->Open(0, 1), kZelOk);
        std::string got(c.content.size(), '\0');
        EXPECT_EQ(stream->Read(got.data(), static_cast<std::int32_t>(got.size()), nullptr), kZelOk);
        EXPECT_EQ(got, c.content);
        // One byte more must fail, which shows that the stream ends where the expected content
        // does.
        EXPECT_EQ(stream->Read(got.data(), 1, nullptr), kZelErr_ReadFailed);
        Done(stream);
    }

    // A memory file shadows a file on disk of the same name.
    host.AddMemoryFile(file.Path(), {'s'});
    const hostapp::FileSpecification shadowed = hostapp::Host::MakeFileSpecification(file.Path());
    IZelByteStream* stream = nullptr;
    ASSERT_EQ(factory->CreateStreamOnPath(&shadowed, &stream), kZelOk);
    ASSERT_EQ(stream->Open(0, 1), kZelOk);
    char got[2] = {};
    // The disk file has four bytes, so two could be read from it. Failing after delivering the
    // single 's' shows that the memory file was opened.
    EXPECT_EQ(stream->Read(got, 2, nullptr), kZelErr_ReadFailed);
    EXPECT_EQ(got[0], 's');
    Done(stream);

    // The name is that of an existing memory file, so the changed signature is the only reason to
    // refuse it.
    hostapp::FileSpecification forged = hostapp::Host::MakeFileSpecification("doc.imb");
    forged.signature = 0;
    EXPECT_NE(factory->CreateStreamOnPath(&forged, &stream), kZelOk);
    EXPECT_EQ(host.Counts().misuse, 1);
    factory->Release();
}

}  // namespace
