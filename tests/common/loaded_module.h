// A host with the plug-in module loaded, as every end-to-end test needs it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

    // SetStorage on a new memory storage of the host's, which the reader then holds alone.
    ZelResult SetDocument(IZelReader* target, const std::vector<std::uint8_t>& bytes) {
        IZelUnknown* storage = host.NewMemoryStorage(bytes);
        const ZelResult result = target->SetStorage(storage);
        storage->Release();
        return result;
    }

    // SelectLayer on `reader` through a host dictionary naming `layer`.
    ZelResult Select(IZelReader* reader, std::int32_t layer) {
        hostapp::PropertyBag* selection = host.NewBag();
        selection->PutValue(kZelValueInt32, &layer, sizeof layer, "kZelSelectorKey_layerIndex");
        const ZelResult result = reader->SelectLayer(selection);
        selection->Release();
        return result;
    }

    hostapp::PluginModule module;
    hostapp::Host host;
    hostapp::HostInstance* owner = nullptr;
};
