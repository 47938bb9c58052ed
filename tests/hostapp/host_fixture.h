// A fresh stand-in host per test, with shortcuts to its factories and streams.
#pragma once

#include <gtest/gtest.h>

#include "hostapp/host.h"

class HostTest : public ::testing::Test {
protected:
    // A new host-services object of the given interface; the test holds the one reference.
    template <class Interface>
    Interface* Service(const ZelGuid& interfaceId) {
        void* out = nullptr;
        EXPECT_EQ(host.Services()->CreateInstance(&zel_id::kHostServicesClass, &interfaceId, &out), kZelOk);
        return static_cast<Interface*>(out);
    }

    // An open stream on the storage, made as the plug-in makes it; the storage is released.
    IZelByteStream* OpenOn(IZelUnknown* storage) {
        auto* factory = Service<IZelStreamFactory>(zel_id::kStreamFactory);
        StreamFormatSpec spec{0, 0, 0, 1, -1, 0x7FFFFFFF};
        IZelByteStream* stream = nullptr;
        EXPECT_EQ(factory->CreateStreamOnStorage(storage, &spec, &stream), kZelOk);
        factory->Release();
        storage->Release();
        if (stream != nullptr) {
            EXPECT_EQ(stream->Open(0, 1), kZelOk);
        }
        return stream;
    }

    // Closes and releases a stream opened by OpenOn.
    static void Done(IZelByteStream* stream) {
        EXPECT_EQ(stream->Close(), kZelOk);
        EXPECT_EQ(stream->Release(), 0u);
    }

    hostapp::Host host;
};
