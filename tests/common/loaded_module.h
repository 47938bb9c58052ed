// A host with the plug-in module loaded, as every end-to-end test needs it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "hostapp/host.h"
#include "hostapp/plugin_module.h"

class LoadedModule : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.Load(hostapp::PluginModule::DefaultPath(), &error)) << error;
        owner = host.NewInstance();
    }

    void TearDown() override {
        EXPECT_EQ(module.canUnloadNow(), 0);
        EXPECT_TRUE(host.Clean()) << host.Describe();
    }

    template <class Interface>
    Interface* Create(const ZelGuid& interfaceId) {
        void* object = nullptr;
        EXPECT_EQ(module.CreateInterface(owner, interfaceId, &object), 0);
        return static_cast<Interface*>(object);
    }

    hostapp::PluginModule module;
    hostapp::Host host;
    hostapp::HostInstance* owner = nullptr;
};
