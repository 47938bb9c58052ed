// The allocation retry through the process new-handler (the module's own runtime, so tested in-process).
#include <gtest/gtest.h>

#include <new>

#include "frame/interface_object.h"
#include "hostapp/host.h"
#include "reader/reader_object.h"

namespace {

int handlerCalls = 0;
hostapp::Host* currentHost = nullptr;

void CountingHandler() {
    ++handlerCalls;
    if (handlerCalls == 2) currentHost->Faults().Clear();
}

class NewHandler : public ::testing::Test {
protected:
    void SetUp() override {
        owner = host.NewInstance();
        currentHost = &host;
        handlerCalls = 0;
    }
    void TearDown() override {
        std::set_new_handler(nullptr);
        EXPECT_EQ(imbrel::LiveObjectCount, 0);
        EXPECT_TRUE(host.Clean()) << host.Describe();
    }
    hostapp::Host host;
    hostapp::HostInstance* owner = nullptr;
};

TEST_F(NewHandler, IsCalledUntilTheAllocatorAnswers) {
    host.Faults().RefuseAll(hostapp::Call::Allocate);
    std::set_new_handler(&CountingHandler);
    void* object = nullptr;
    ASSERT_EQ(imbrel::CreateInterfaceObject<imbrel::CIB30Agent_IZelReader>(owner, &object), 0);
    EXPECT_EQ(handlerCalls, 2);
    EXPECT_EQ(host.Faults().CallsOf(hostapp::Call::Allocate), 1u) << "the third attempt succeeds";
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(imbrel::LiveObjectCount, 1);
    static_cast<IZelReader*>(object)->Release();
}

TEST_F(NewHandler, AThrowingHandlerEndsTheRetry) {
    host.Faults().RefuseAll(hostapp::Call::Allocate);
    std::set_new_handler([] { throw std::bad_alloc(); });
    void* object = &owner;
    EXPECT_EQ(imbrel::CreateInterfaceObject<imbrel::CIB30Agent_IZelReader>(owner, &object), kZelErr_NoMemory);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(owner->addRefCalls, 0u);
}

}  // namespace
