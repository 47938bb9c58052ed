// A reader of the loaded module, a recording sink, and the import between them.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "hostapp/pixel_sinks.h"
#include "tests/common/loaded_module.h"
#include "tests/support/document_writer.h"

namespace import_test {

// Gives each test a reader created from the loaded module and a recording sink on the same host,
// with short calls to set a document, select a layer and import. Tests read the outcome from the
// events the sink recorded.
class ImportTest : public LoadedModule {
protected:
    void SetUp() override {
        LoadedModule::SetUp();
        reader = Create<IZelReader>(zel_id::kReader);
        ASSERT_NE(reader, nullptr);
        sink.emplace(host);
    }

    void TearDown() override {
        // The reader goes first, so that a reference it still held to the sink would show in the
        // count below.
        if (reader != nullptr) reader->Release();
        EXPECT_EQ(sink->Release(), 0u) << "the reader keeps no reference to the sink";
        LoadedModule::TearDown();
    }

    using LoadedModule::SetDocument;
    ZelResult SetDocument(const docwriter::Bytes& bytes) { return SetDocument(reader, bytes); }
    ZelResult SelectLayer(std::int32_t index) { return Select(reader, index); }

    ZelResult Import() { return reader->ReadIntoReceptor(&*sink, &zel_id::kPixelSink); }

    // The kinds of the calls the sink received, in order.
    std::vector<hostapp::Call> Calls() const {
        std::vector<hostapp::Call> calls;
        for (const hostapp::SinkEvent& event : sink->Events()) calls.push_back(event.call);
        return calls;
    }

    const PixelDescription& Described() const {
        // This is the first description the sink recorded; at throws if there was none.
        return sink->EventsOf(hostapp::Call::SetPixelDescription).at(0)->pixels;
    }

    IZelReader* reader = nullptr;
    std::optional<hostapp::RecordingSink> sink;
};

}  // namespace import_test
