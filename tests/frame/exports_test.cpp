// The module's exports as a host calls them: class description, interface creation, unloading.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/common/loaded_module.h"

namespace {

constexpr ZelGuid kOtherClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

using Exports = LoadedModule;

TEST_F(Exports, ClassInfoListsTheClassAndItsThreeInterfaces) {
    const auto before = host.Counts();
    ClassInfoRecord* list = nullptr;
    ASSERT_EQ(module.getClassInfo(host.Allocator(), &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(host.Counts().allocationsRequested - before.allocationsRequested, 1);
    EXPECT_EQ(host.Counts().liveAllocationBytes - before.liveAllocationBytes, 200);

    struct Expected {
        ZelGuid interfaceId;
        std::uint32_t interfaceCode;
    };
    const Expected expected[] = {
        {zel_id::kClassFactory, 1}, {zel_id::kRegister, 2}, {zel_id::kAgent, 2}, {zel_id::kReader, 2}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].classId, zel_id::kAgentClass);
        EXPECT_EQ(list[i].classCode, 0x0C0000C0u);
        EXPECT_EQ(list[i].interfaceId, expected[i].interfaceId);
        EXPECT_EQ(list[i].interfaceCode, expected[i].interfaceCode);
    }
    EXPECT_EQ(list[4].classId, zel_id::kNone);
    EXPECT_EQ(list[4].interfaceId, zel_id::kNone);
    host.Allocator()->Free(list);  // the list is the host's
}

TEST_F(Exports, ClassInfoWithoutMemoryFails) {
    host.Faults().RefuseNthOf(hostapp::Call::Allocate, 1);
    ClassInfoRecord* list = reinterpret_cast<ClassInfoRecord*>(&owner);
    EXPECT_EQ(module.getClassInfo(host.Allocator(), &list), kZelErr_NoMemory);
    EXPECT_EQ(list, nullptr);
}

TEST_F(Exports, ClassFormIsGivenForThisClassOnly) {
    struct Case {
        const ZelGuid* classId;
        ZelResult result;
    };
    const Case cases[] = {{nullptr, 0}, {&zel_id::kAgentClass, 0}, {&kOtherClass, kZelErr_NoClass}};
    for (const Case& c : cases) {
        std::int32_t formSize = -7;
        ZelFormInit init = nullptr;
        ZelFormTerm term = nullptr;
        ASSERT_EQ(module.getClassForm(c.classId, &formSize, &init, &term), c.result);
        if (c.result != 0) {
            EXPECT_EQ(formSize, -7);
            EXPECT_EQ(init, nullptr);
            EXPECT_EQ(term, nullptr);
            continue;
        }
        EXPECT_EQ(formSize, 24);
        ASSERT_NE(init, nullptr);
        ASSERT_NE(term, nullptr);
        unsigned char form[24];
        std::memset(form, 0x5A, sizeof form);
        EXPECT_EQ(init(form), 0);
        term(form);
        for (unsigned char byte : form) EXPECT_EQ(byte, 0x5A);
    }
}

TEST_F(Exports, InterfacesAreCreatedOnlyForTheTable) {
    struct Case {
        const ZelGuid* classId;
        const ZelGuid* interfaceId;
        ZelResult result;
    };
    const Case cases[] = {
        {nullptr, &zel_id::kReader, 0},
        {&zel_id::kAgentClass, &zel_id::kRegister, 0},
        {&zel_id::kAgentClass, &zel_id::kAgent, 0},
        {&zel_id::kAgentClass, &zel_id::kReader, 0},
        {nullptr, &zel_id::kClassFactory, kZelErr_NoInterface},
        {nullptr, &zel_id::kPixelSink, kZelErr_NoInterface},
        {&kOtherClass, &zel_id::kReader, kZelErr_NoInterface},
    };
    for (const Case& c : cases) {
        void* object = &owner;
        ASSERT_EQ(module.getInterface(owner, c.classId, c.interfaceId, &object), c.result);
        if (c.result != 0) {
            EXPECT_EQ(object, &owner) << "out must stay untouched";
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(static_cast<IZelUnknown*>(object)->Release(), 0u);
    }
}

TEST_F(Exports, ClassObjectIsNeverGiven) {
    void* object = &owner;
    EXPECT_EQ(module.getClassObject(&zel_id::kAgentClass, &zel_id::kClassFactory, &object), kZelErr_NoClass);
    EXPECT_EQ(module.getClassObject(nullptr, nullptr, nullptr), kZelErr_NoClass);
    EXPECT_EQ(object, &owner);
}

TEST_F(Exports, ModuleCannotUnloadWhileAnObjectLives) {
    auto* agent = Create<IZelAgent>(zel_id::kAgent);
    auto* reader = Create<IZelReader>(zel_id::kReader);
    EXPECT_EQ(module.canUnloadNow(), kZelErr_ModuleBusy);
    agent->Release();
    EXPECT_EQ(module.canUnloadNow(), kZelErr_ModuleBusy);
    reader->Release();
    EXPECT_EQ(module.canUnloadNow(), 0);
}

TEST_F(Exports, AgentOperationAcceptsAnything) {
    auto* agent = Create<IZelAgent>(zel_id::kAgent);
    EXPECT_EQ(agent->AgentOperation(nullptr), 0);
    EXPECT_EQ(agent->AgentOperation(&owner), 0);
    agent->Release();
}

}  // namespace
