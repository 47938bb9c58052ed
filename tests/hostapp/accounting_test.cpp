// The host's accounting: leaks and misuse make it unclean, blocks and allocations are tracked exactly.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/hostapp/host_fixture.h"

namespace {

using hostapp::Host;

struct LeakCase {
    std::string name;
    std::function<void(Host&)> leave;  // leaves something behind or misuses the host
};

// The caller owns the one reference that creation gave; dropping the pointer is itself one of the
// leak cases.
IZelPropertyBagFactory* BagFactory(Host& host) {
    void* out = nullptr;
    host.Services()->CreateInstance(&zel_id::kHostServicesClass, &zel_id::kPropertyBagFactory, &out);
    return static_cast<IZelPropertyBagFactory*>(out);
}

// Returns a stream that is not yet open, unlike the fixture's OpenOn. The factory and storage
// references are released here so that the stream is all a leak case can leave behind.
IZelByteStream* StreamOn(Host& host, std::vector<std::uint8_t> bytes) {
    void* out = nullptr;
    host.Services()->CreateInstance(&zel_id::kHostServicesClass, &zel_id::kStreamFactory, &out);
    auto* factory = static_cast<IZelStreamFactory*>(out);
    IZelUnknown* storage = host.NewMemoryStorage(std::move(bytes));
    StreamFormatSpec spec{};
    IZelByteStream* stream = nullptr;
    factory->CreateStreamOnStorage(storage, &spec, &stream);
    factory->Release();
    storage->Release();
    return stream;
}

TEST(HostAccounting, EveryLeakOrMisuseLeavesTheHostUnclean) {
    // Each lambda should be wrong in one respect only, because Clean() does not tell which fault
    // made it false. The zero-byte allocation shows that live allocations count even when they add
    // no bytes.
    const std::vector<LeakCase> cases = {
        {"allocation", [](Host& h) { h.Allocator()->Allocate(16); }},
        {"zero-byte allocation", [](Host& h) { h.Allocator()->Allocate(0); }},
        {"block", [](Host& h) { h.MemoryBlocks()->AllocateBlock(8); }},
        {"stream reference", [](Host& h) { StreamOn(h, {1, 2, 3}); }},
        {"stream released while open",
         [](Host& h) {
             IZelByteStream* stream = StreamOn(h, {1, 2, 3});
             stream->Open(0, 1);
             stream->Release();
         }},
        {"bag from the factory",
         [](Host& h) {
             // The factory is given back, so the bag alone has to make the host unclean.
             IZelPropertyBagFactory* factory = BagFactory(h);
             IZelPropertyBag* bag = nullptr;
             factory->CreateBag(&bag);
             factory->Release();
         }},
        {"factory reference", [](Host& h) { BagFactory(h); }},
        {"storage reference", [](Host& h) { h.NewMemoryStorage({}); }},
        {"reference on the provider", [](Host& h) { h.Services()->AddRef(); }},
        {"provider over-released", [](Host& h) { h.Services()->Release(); }},
        {"reference on the memory-block service", [](Host& h) { h.MemoryBlocks()->AddRef(); }},
        {"reference on the allocator", [](Host& h) { h.Allocator()->AddRef(); }},
        {"reference on the registry", [](Host& h) { h.TheRegistry().AddRef(); }},
        {"reference on a registry entry",
         [](Host& h) {
             // The registry owns the reference behind this pointer, so creating an entry leaves
             // the host clean; the AddRef is the leak.
             IZelPropertyBag* entry = nullptr;
             h.TheRegistry().CreateEntry(nullptr, &zel_id::kAgentClass, &zel_id::kAgent, &entry);
             entry->AddRef();
         }},
        {"reference on an instance", [](Host& h) { h.NewInstance()->AddRef(); }},
        {"instance released below the host's reference", [](Host& h) { h.NewInstance()->Release(); }},
        {"free of an unknown address",
         [](Host& h) {
             // A stack address never came from the allocator, so nothing is leaked and the free
             // itself has to be noticed.
             int local = 0;
             h.Allocator()->Free(&local);
         }},
        {"double free",
         [](Host& h) {
             // After the first Free nothing is live any more, so a balance of allocations would
             // look right; the second call must be counted as misuse.
             void* address = h.Allocator()->Allocate(4);
             h.Allocator()->Free(address);
             h.Allocator()->Free(address);
         }},
        {"double block free",
         [](Host& h) {
             ZelBlock block = h.MemoryBlocks()->AllocateBlock(4);
             h.MemoryBlocks()->FreeBlock(block);
             h.MemoryBlocks()->FreeBlock(block);
         }},
        {"lock of a freed block",
         [](Host& h) {
             // The host has to recognise a handle after its block is gone, which works because
             // handles are not reused.
             ZelBlock block = h.MemoryBlocks()->AllocateBlock(4);
             h.MemoryBlocks()->FreeBlock(block);
             h.MemoryBlocks()->LockBlock(block);
         }},
        {"unlock of an unlocked block",
         [](Host& h) {
             // Freeing the block afterwards leaves the unmatched unlock as the only offence.
             ZelBlock block = h.MemoryBlocks()->AllocateBlock(4);
             h.MemoryBlocks()->UnlockBlock(block);
             h.MemoryBlocks()->FreeBlock(block);
         }},
        {"stream given back without its Close",
         [](Host& h) {
             // This stream was never opened, yet releasing it without a Close still counts against
             // the host.
             IZelByteStream* stream = StreamOn(h, {1});
             stream->Release();
         }},
        {"bag over-released",
         [](Host& h) {
             // The first Release gives back the reference from NewBag. The second reaches the bag
             // at zero, so the host must keep the object itself in memory until then.
             hostapp::PropertyBag* bag = h.NewBag();
             bag->Release();
             bag->Release();
         }},
        {"put into a released bag",
         [](Host& h) {
             // Type, size and data are valid here, so only the bag's released state can make this
             // put wrong.
             hostapp::PropertyBag* bag = h.NewBag();
             bag->Release();
             const std::int32_t one = 1;
             bag->PutValue(kZelValueInt32, &one, 4, "k");
         }},
        {"a slot the plug-in never calls",
         [](Host& h) {
             // The call leaves nothing held, so the host can become unclean only by noting the
             // call itself.
             std::int32_t count = 0;
             h.TheRegistry().CountEntries(&count);
         }},
    };
    for (const LeakCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is checked before the lambda runs too, so an unclean result afterwards is owed
        // to the lambda.
        Host host;
        ASSERT_TRUE(host.Clean()) << host.Describe();
        c.leave(host);
        EXPECT_FALSE(host.Clean()) << host.Describe();
    }
}

TEST_F(HostTest, GivingEverythingBackLeavesTheHostClean) {
    void* address = host.Allocator()->Allocate(100);
    ZelBlock block = host.MemoryBlocks()->AllocateBlock(100);
    // This lock is never undone by UnlockBlock; freeing the block has to end it, or the host would
    // not be clean at the end.
    ASSERT_NE(host.MemoryBlocks()->LockBlock(block), nullptr);
    IZelByteStream* stream = OpenOn(host.NewMemoryStorage({1, 2, 3}));
    auto* bags = Service<IZelPropertyBagFactory>(zel_id::kPropertyBagFactory);
    IZelPropertyBag* bag = nullptr;
    ASSERT_EQ(bags->CreateBag(&bag), kZelOk);
    // OpenOn has already released its factory and the storage, so neither adds to the three.
    EXPECT_EQ(host.Counts().liveObjects, 3);  // stream, factory, bag
    EXPECT_EQ(host.Counts().openStreams, 1);
    EXPECT_EQ(host.Counts().lockedBlocks, 1);
    EXPECT_FALSE(host.Clean());

    // A locked block may be freed as it is.
    EXPECT_EQ(host.MemoryBlocks()->FreeBlock(block), kZelOk);
    EXPECT_EQ(host.Allocator()->Free(address), kZelOk);
    Done(stream);
    EXPECT_EQ(bag->Release(), 0u);
    EXPECT_EQ(bags->Release(), 0u);
    EXPECT_TRUE(host.Clean()) << host.Describe();
    EXPECT_EQ(host.Counts().liveAllocationBytes, 0);
    EXPECT_EQ(host.Counts().liveBlockBytes, 0);
}

// Each round frees its block before the next one allocates the same size, which is when an
// allocator would readily hand out the same value again. Handles from all earlier rounds are kept
// for the comparison.
TEST_F(HostTest, BlocksStartFilledAndHandlesAreNeverReused) {
    host.SetBlockFill(0x3C);
    IZelMemoryBlocks* blocks = host.MemoryBlocks();
    std::vector<ZelBlock> seen;
    for (int round = 0; round < 3; ++round) {
        ZelBlock block = blocks->AllocateBlock(33);
        ASSERT_NE(block, 0u);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), block), seen.end());
        seen.push_back(block);
        const auto* bytes = static_cast<const std::uint8_t*>(blocks->LockBlock(block));
        ASSERT_NE(bytes, nullptr);
        EXPECT_TRUE(std::all_of(bytes, bytes + 33, [](std::uint8_t b) { return b == 0x3C; }));
        EXPECT_EQ(blocks->UnlockBlock(block), kZelOk);
        EXPECT_EQ(blocks->FreeBlock(block), kZelOk);
    }
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, LocksAreCounted) {
    IZelMemoryBlocks* blocks = host.MemoryBlocks();
    ZelBlock block = blocks->AllocateBlock(0);
    ASSERT_NE(block, 0u);
    EXPECT_NE(blocks->LockBlock(block), nullptr);  // even an empty block has an address
    EXPECT_NE(blocks->LockBlock(block), nullptr);
    // This counts locked blocks, not locks: two locks on one block give 1, the first unlock leaves
    // it at 1 and the second brings it to 0.
    EXPECT_EQ(host.Counts().lockedBlocks, 1);
    EXPECT_EQ(blocks->UnlockBlock(block), kZelOk);
    EXPECT_EQ(host.Counts().lockedBlocks, 1);
    EXPECT_EQ(blocks->UnlockBlock(block), kZelOk);
    EXPECT_EQ(host.Counts().lockedBlocks, 0);
    EXPECT_EQ(blocks->FreeBlock(block), kZelOk);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, BlockLimitPeakAndNegativeSizes) {
    IZelMemoryBlocks* blocks = host.MemoryBlocks();
    // The limit applies to all live bytes together and is inclusive: with 60 live, 41 more is
    // refused but 40 more, exactly 100, is granted.
    host.SetBlockLimit(100);
    ZelBlock first = blocks->AllocateBlock(60);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(blocks->AllocateBlock(41), 0u);  // 101 bytes would be live
    ZelBlock second = blocks->AllocateBlock(40);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(host.Counts().peakBlockBytes, 100);
    EXPECT_EQ(blocks->FreeBlock(first), kZelOk);
    EXPECT_EQ(host.Counts().peakBlockBytes, 100);
    // A reset drops the peak to what is live now, the 40 bytes of the second block, not to zero.
    host.ResetPeak();
    EXPECT_EQ(host.Counts().peakBlockBytes, 40);
    EXPECT_EQ(blocks->AllocateBlock(-1), 0u);
    EXPECT_EQ(blocks->FreeBlock(second), kZelOk);
    // The refused -1 must not be read as a huge unsigned size; 60 is still the largest request.
    EXPECT_EQ(host.Counts().largestBlockRequested, 60);
    // Nothing is live at this point, so the request fails because 1000 alone exceeds the limit of
    // 100.
    EXPECT_EQ(blocks->AllocateBlock(1000), 0u);
    EXPECT_EQ(host.Counts().largestBlockRequested, 1000) << "a refused request is the largest asked for";
    // Refused requests count as well: 60, 41, 40, -1 and 1000.
    EXPECT_EQ(host.Counts().blocksRequested, 5);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, ProviderHandsOutTheOneBlockServiceAndNewObjectsPerRequest) {
    void* out = nullptr;
    ASSERT_EQ(host.Services()->QueryInterface(&zel_id::kMemoryBlocks, &out), kZelOk);
    EXPECT_EQ(out, host.MemoryBlocks());
    // The 1 that remains is the host's own reference, which the test must leave alone.
    EXPECT_EQ(host.MemoryBlocks()->Release(), 1u);  // the query added one

    for (const ZelGuid* id : {&zel_id::kPropertyBagFactory, &zel_id::kStreamFactory, &zel_id::kFormatTable}) {
        auto* first = Service<IZelUnknown>(*id);
        auto* second = Service<IZelUnknown>(*id);
        ASSERT_NE(first, nullptr);
        // Both objects are alive here, so different addresses do mean different objects.
        EXPECT_NE(first, second);
        EXPECT_EQ(host.Counts().liveObjects, 2);
        EXPECT_EQ(first->Release(), 0u);
        EXPECT_EQ(second->Release(), 0u);
    }

    struct Refusal {
        const ZelGuid* classId;
        const ZelGuid* interfaceId;
        ZelResult expected;
    };
    // The first case pairs a wrong class with an interface that can be created, so the class must
    // cause the refusal. The second asks CreateInstance for the block service, which only
    // QueryInterface hands out; the stream factory below is refused the other way round.
    const Refusal refusals[] = {
        {&zel_id::kAgentClass, &zel_id::kStreamFactory, kZelErr_NoClass},
        {&zel_id::kHostServicesClass, &zel_id::kMemoryBlocks, kZelErr_NoInterface},
        {&zel_id::kHostServicesClass, &zel_id::kReader, kZelErr_NoInterface},
    };
    for (const Refusal& r : refusals) {
        // Any non-null value will do; it is set again in each turn so that the null check proves
        // this call cleared it.
        out = &out;
        EXPECT_EQ(host.Services()->CreateInstance(r.classId, r.interfaceId, &out), r.expected);
        EXPECT_EQ(out, nullptr);
    }
    out = &out;
    EXPECT_EQ(host.Services()->QueryInterface(&zel_id::kStreamFactory, &out), kZelErr_NoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

}  // namespace
