// A document state bound to the stand-in host, with CurrentStream opened on a document's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "document/document_state.h"
#include "hostapp/host.h"
#include "tests/support/bytes.h"

namespace parsertest {

class ParserSession {
public:
    ParserSession();
    ~ParserSession();
    ParserSession(const ParserSession&) = delete;
    ParserSession& operator=(const ParserSession&) = delete;

    // Opens CurrentStream on the bytes (closing any stream before), standing at `offset`; the
    // host's fault plan starts counting afresh after this.
    void Open(const docwriter::Bytes& bytes, std::size_t offset = 0);
    void Close();
    std::int32_t Position() const;
    // Header, colour-mode data, image resources and layer section, up to the first failure.
    ZelResult ParseHead();
    // Closes the stream and releases the document, then asks the host whether it got everything back.
    ::testing::AssertionResult ReleaseAndCheckClean();

    hostapp::Host host;
    imbrel::DocumentState document;

private:
    IZelUnknown* storage_ = nullptr;
};

// Every test ends with the document released and the host's accounting clean.
class ParserTest : public ::testing::Test, public ParserSession {
protected:
    void TearDown() override { EXPECT_TRUE(ReleaseAndCheckClean()); }
};

}  // namespace parsertest
