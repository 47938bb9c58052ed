// A document state bound to the stand-in host, with CurrentStream opened on a document's bytes.
#include "tests/document/parser_session.h"

#include "document/current_stream.h"
#include "document/header.h"
#include "document/image_resources.h"
#include "document/layer_records.h"

namespace parsertest {

// Binds a document state to a host and manages the global CurrentStream through which the imbrel
// readers get their bytes. Open must succeed before Position or ParseHead; Close drops the stream
// and its storage, and runs again harmlessly from Open, ReleaseAndCheckClean and the destructor.
// Because CurrentStream is global, two sessions cannot hold streams at once.
ParserSession::ParserSession() { document.BindServices(host.MemoryBlocks(), host.Allocator(), host.Services()); }

ParserSession::~ParserSession() { Close(); }

void ParserSession::Open(const docwriter::Bytes& bytes, std::size_t offset) {
    Close();
    storage_ = host.NewMemoryStorage(bytes);
    IZelStreamFactory* factory = nullptr;
    ASSERT_EQ(host.Services()->CreateInstance(&zel_id::kHostServicesClass, &zel_id::kStreamFactory,
                                              reinterpret_cast<void**>(&factory)),
              kZelOk);
    StreamFormatSpec spec{0, 0, 0, 1, -1, 0x7FFFFFFF};
    const ZelResult created = factory->CreateStreamOnStorage(storage_, &spec, &imbrel::CurrentStream);
    // Released before the result is asserted, since a failing ASSERT returns from Open at once and
    // would leak the factory.
    factory->Release();
    ASSERT_EQ(created, kZelOk);
    ASSERT_EQ(imbrel::CurrentStream->Open(0, 1), kZelOk);
    imbrel::StreamOpened();
    ASSERT_EQ(imbrel::SetStreamPosition(static_cast<std::int32_t>(offset)), kZelOk);
    // Cleared last, so that the host calls made while opening don't count towards a test's planned
    // fault.
    host.Faults().Clear();
}

void ParserSession::Close() {
    if (imbrel::CurrentStream != nullptr) {
        imbrel::CurrentStream->Close();
        imbrel::CurrentStream->Release();
        imbrel::CurrentStream = nullptr;
    }
    if (storage_ != nullptr) storage_->Release();
    storage_ = nullptr;
}

std::int32_t ParserSession::Position() const {
    // Stays -1 if GetPosition fails, as EXPECT lets the function carry on.
    std::int32_t position = -1;
    EXPECT_EQ(imbrel::CurrentStream->GetPosition(&position), kZelOk);
    return position;
}

ZelResult ParserSession::ParseHead() {
    ZelResult result = imbrel::ReadHeader(document);
    if (result == kZelOk) result = imbrel::ReadColorModeData(document);
    if (result == kZelOk) result = imbrel::ReadImageResources(document);
    if (result == kZelOk) result = imbrel::ReadLayerSection(document);
    return result;
}

::testing::AssertionResult ParserSession::ReleaseAndCheckClean() {
    // Stream and storage must go first, or their outstanding references would show up in the
    // host's accounting.
    Close();
    document.ReleaseDocument();
    if (host.Clean()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << host.Describe();
}

}  // namespace parsertest
