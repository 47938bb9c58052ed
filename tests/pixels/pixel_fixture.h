// A DocumentState bound to the stand-in host, with CurrentStream open on bytes a test gives.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "document/current_stream.h"
#include "document/document_state.h"
#include "hostapp/host.h"
#include "tests/support/bytes.h"

namespace pixels_test {

// Gives each test a DocumentState bound to its own host and puts chosen bytes behind the global
// imbrel::CurrentStream. StreamOver closes the previous stream first, so a test may call it
// repeatedly. TearDown closes the stream and releases the document before it asks whether the host
// is clean, since either could still hold something of the host's.
class PixelTest : public ::testing::Test {
protected:
    void SetUp() override { document.BindServices(host.MemoryBlocks(), host.Allocator(), host.Services()); }

    void TearDown() override {
        CloseStream();
        document.ReleaseDocument();
        EXPECT_TRUE(host.Clean()) << host.Describe();
    }

    // CurrentStream becomes an open stream over `bytes`, at position 0.
    void StreamOver(const docwriter::Bytes& bytes) {
        CloseStream();
        const std::string name = "stream-" + std::to_string(++streams_);
        host.AddMemoryFile(name, bytes);
        void* factory = nullptr;
        ASSERT_EQ(host.Services()->CreateInstance(&zel_id::kHostServicesClass, &zel_id::kStreamFactory, &factory), 0);
        const hostapp::FileSpecification spec = hostapp::Host::MakeFileSpecification(name);
        auto* streams = static_cast<IZelStreamFactory*>(factory);
        const ZelResult created = streams->CreateStreamOnPath(&spec, &imbrel::CurrentStream);
        // Released before the assertion, which returns from the function on failure and would
        // leave the factory held.
        streams->Release();
        ASSERT_EQ(created, 0);
        ASSERT_EQ(imbrel::CurrentStream->Open(0, 1), 0);
        imbrel::StreamOpened();
    }

    void CloseStream() {
        if (imbrel::CurrentStream == nullptr) return;
        imbrel::CurrentStream->Close();
        imbrel::CurrentStream->Release();
        // The null makes a second CloseStream, such as the one in TearDown, do nothing.
        imbrel::CurrentStream = nullptr;
    }

    std::int32_t StreamPosition() {
        std::int32_t position = -1;
        EXPECT_EQ(imbrel::GetStreamPosition(&position), 0);
        return position;
    }

    // Declared before document, so it is destroyed after it.
    hostapp::Host host;
    imbrel::DocumentState document;

private:
    int streams_ = 0;
};

}  // namespace pixels_test
