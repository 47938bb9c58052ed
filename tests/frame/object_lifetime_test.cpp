// Interface objects and their owners: references, identity and allocation, through the loaded module.
#include <gtest/gtest.h>

#include "tests/common/loaded_module.h"

namespace {

using ObjectLifetime = LoadedModule;

// Checks the module's objects from outside, through the owner's call counters and the host's
// allocation count. One owner serves a whole test, so the counters are compared with snapshots
// taken at the start of each turn. An object's own count comes back from AddRef and Release, while
// the references it takes on its owner show only in the owner's counters.
const ZelGuid* const kEveryInterface[] = {&zel_id::kRegister, &zel_id::kAgent, &zel_id::kReader};

TEST_F(ObjectLifetime, EveryReferenceHoldsTheOwner) {
    for (const ZelGuid* interfaceId : kEveryInterface) {
        const auto addRefs = owner->addRefCalls;
        const auto releases = owner->releaseCalls;
        const auto allocations = host.Counts().liveAllocations;

        auto* object = Create<IZelUnknown>(*interfaceId);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(owner->addRefCalls - addRefs, 2u) << "creation takes two owner references";
        EXPECT_EQ(host.Counts().liveAllocations - allocations, 1);

        EXPECT_EQ(object->AddRef(), 2u);
        EXPECT_EQ(owner->addRefCalls - addRefs, 3u);
        EXPECT_EQ(object->Release(), 1u);
        EXPECT_EQ(owner->releaseCalls - releases, 1u);
        EXPECT_EQ(host.Counts().liveAllocations - allocations, 1);

        EXPECT_EQ(object->Release(), 0u);
        EXPECT_EQ(owner->releaseCalls - releases, 3u) << "the final release gives two back";
        EXPECT_EQ(host.Counts().liveAllocations, allocations);
        // The turn took three owner references and gave three back (1, then 2 at the final
        // release), so only the one held beforehand remains.
        EXPECT_EQ(owner->References(), 1u);
    }
}

TEST_F(ObjectLifetime, QueryInterfaceIsTheOwnersAnswer) {
    auto* reader = Create<IZelReader>(zel_id::kReader);
    // The reader's own id is asked for too: it must report the owner's refusal even for kReader
    // instead of answering itself.
    const ZelGuid* const asked[] = {&zel_id::kReader, &zel_id::kUnknown, &zel_id::kPixelSink};
    const ZelResult answers[] = {kZelErr_NoInterface, kZelErr_InvalidArgument, 0x1234};
    for (const ZelGuid* interfaceId : asked) {
        for (ZelResult answer : answers) {
            owner->queryAnswer = answer;
            void* out = nullptr;
            EXPECT_EQ(reader->QueryInterface(interfaceId, &out), answer);
            ASSERT_FALSE(owner->queriedIds.empty());
            EXPECT_EQ(owner->queriedIds.back(), *interfaceId);
        }
    }
    owner->queryAnswer = kZelErr_NoInterface;
    reader->Release();
}

TEST_F(ObjectLifetime, RefusedAllocationChangesNothing) {
    for (const ZelGuid* interfaceId : kEveryInterface) {
        host.Faults().RefuseNthOf(hostapp::Call::Allocate, 1);
        const auto addRefs = owner->addRefCalls;
        // Starts non-null so that the null check below proves the failed creation cleared it.
        void* object = &owner;
        EXPECT_EQ(module.CreateInterface(owner, *interfaceId, &object), kZelErr_NoMemory);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(owner->addRefCalls, addRefs);
        // A live object makes the module answer busy, so 0 shows the failed creation was not
        // counted.
        EXPECT_EQ(module.canUnloadNow(), 0);
        host.Faults().Clear();
    }
}

}  // namespace
