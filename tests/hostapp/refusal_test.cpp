// Refusals on demand: which call is refused, and that a refused call changes nothing.
#include "tests/hostapp/host_fixture.h"

namespace {

using hostapp::Call;

// Sets refusals through the host's fault plan, makes calls through its services, and reads the
// counters to see that a refused call changed nothing. A plan can pick the nth call of any kind,
// the nth of one kind, or every call of a kind, counting from when it is set. The tests go through
// memory, object, property and stream calls in turn. Each test gives back what it took before it
// asks the host whether it is clean.
TEST_F(HostTest, RefusesTheNthCallCountingEveryKind) {
    IZelMemoryBlocks* blocks = host.MemoryBlocks();
    host.Faults().RefuseNth(3);
    void* first = host.Allocator()->Allocate(8);  // 1
    ZelBlock block = blocks->AllocateBlock(8);    // 2
    EXPECT_EQ(blocks->LockBlock(block), nullptr);  // 3: refused
    EXPECT_NE(blocks->LockBlock(block), nullptr);  // 4
    EXPECT_EQ(host.Counts().lockedBlocks, 1);
    EXPECT_EQ(host.Faults().CallsSoFar(), 4u);
    EXPECT_EQ(host.Faults().CallsOf(Call::LockBlock), 2u);
    EXPECT_EQ(host.Faults().Refusals(), 1u);
    EXPECT_NE(first, nullptr);
    // The block goes back with the lock from call 4 still held, and the host accepts that as
    // clean.
    EXPECT_EQ(blocks->FreeBlock(block), kZelOk);
    EXPECT_EQ(host.Allocator()->Free(first), kZelOk);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, RefusesTheNthCallOfOneKindAndAllOfAKind) {
    host.Allocator()->Free(host.Allocator()->Allocate(1));  // counted before the plan: "from now" starts later
    host.Faults().RefuseNthOf(Call::Allocate, 2);
    void* a = host.Allocator()->Allocate(8);
    EXPECT_EQ(host.Allocator()->Allocate(8), nullptr);
    void* b = host.Allocator()->Allocate(8);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    // One call before the plan and three under it, of which the middle one was refused.
    EXPECT_EQ(host.Counts().allocationsRequested, 4);  // refused ones included
    EXPECT_EQ(host.Counts().liveAllocations, 2);
    host.Allocator()->Free(a);
    host.Allocator()->Free(b);

    host.Faults().RefuseAll(Call::AllocateBlock);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host.MemoryBlocks()->AllocateBlock(1), 0u);
    EXPECT_EQ(host.Counts().liveBlocks, 0);
    // Clear ends the plan and sets its call count back to zero, so the next AllocateBlock goes
    // through.
    host.Faults().Clear();
    EXPECT_EQ(host.Faults().CallsSoFar(), 0u);
    ZelBlock block = host.MemoryBlocks()->AllocateBlock(1);
    EXPECT_NE(block, 0u);
    host.MemoryBlocks()->FreeBlock(block);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, RefusedCallsLeaveOutParametersNoneAndNothingCreated) {
    host.Faults().RefuseAll(Call::CreateInstance);
    // Starts as a non-null value, so that finding null afterwards proves the refused call wrote to
    // it.
    void* out = &out;
    EXPECT_EQ(host.Services()->CreateInstance(&zel_id::kHostServicesClass, &zel_id::kStreamFactory, &out),
              hostapp::kRefused);
    EXPECT_EQ(out, nullptr);
    host.Faults().Clear();

    auto* bags = Service<IZelPropertyBagFactory>(zel_id::kPropertyBagFactory);
    host.Faults().RefuseNthOf(Call::CreateBag, 1);
    // Again only a non-null marker, never used as a bag.
    IZelPropertyBag* bag = reinterpret_cast<IZelPropertyBag*>(&out);
    EXPECT_EQ(bags->CreateBag(&bag), hostapp::kRefused);
    EXPECT_EQ(bag, nullptr);
    EXPECT_EQ(host.Counts().liveObjects, 1);  // the factory only

    host.Faults().RefuseNthOf(Call::PutValue, 1);
    ASSERT_EQ(bags->CreateBag(&bag), kZelOk);
    const std::int32_t seven = 7;
    EXPECT_EQ(bag->PutValue(kZelValueInt32, &seven, 4, "seven"), hostapp::kRefused);
    EXPECT_TRUE(static_cast<hostapp::PropertyBag*>(bag)->Values().empty());
    bag->Release();
    bags->Release();
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

TEST_F(HostTest, RefusedStreamCallsKeepThePosition) {
    IZelByteStream* stream = OpenOn(host.NewMemoryStorage({10, 11, 12, 13}));
    std::uint8_t byte = 0;
    ASSERT_EQ(stream->Read(&byte, 1, nullptr), kZelOk);
    for (Call refused : {Call::Read, Call::SetPosition, Call::GetPosition}) {
        SCOPED_TRACE(hostapp::CallName(refused));
        host.Faults().RefuseNthOf(refused, 1);
        std::int32_t position = -1;
        EXPECT_EQ(refused == Call::Read          ? stream->Read(&byte, 1, nullptr)
                  : refused == Call::SetPosition ? stream->SetPosition(3)
                                                 : stream->GetPosition(&position),
                  hostapp::kRefused);
        EXPECT_EQ(position, -1);
        // In the GetPosition round this is the second call of that kind. The plan named the first,
        // so it goes through without a Clear.
        ASSERT_EQ(stream->GetPosition(&position), kZelOk);
        EXPECT_EQ(position, 1);
    }
    // The position is still 1, so the byte at index 1 follows, as if no call had been refused.
    ASSERT_EQ(stream->Read(&byte, 1, nullptr), kZelOk);
    EXPECT_EQ(byte, 11);

    // Only Open is counted by this plan, so the Close in between does not use it up.
    host.Faults().RefuseNthOf(Call::Open, 1);
    ASSERT_EQ(stream->Close(), kZelOk);
    EXPECT_EQ(stream->Open(0, 1), hostapp::kRefused);
    EXPECT_EQ(host.Counts().openStreams, 0);
    stream->Release();
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

}  // namespace
