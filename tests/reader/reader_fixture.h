// A reader created through the loaded module, and the documents its tests hand it.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "tests/common/loaded_module.h"
#include "tests/support/document_writer.h"

namespace reader_test {

// A plane of rows x columns samples, all of one value.
inline docwriter::Plane Filled(std::size_t samples, std::uint8_t value = 0) {
    return docwriter::Plane(docwriter::Bytes(samples, value));
}

// An indexed document with a layer and guides: it needs a colour table, a layer array and resources.
inline docwriter::Document IndexedWithLayer() {
    docwriter::Document doc = docwriter::Indexed(4, 3);
    docwriter::Bytes ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = static_cast<std::uint8_t>(i);
    doc.colorTable(ramp, ramp, ramp).resolution(150.0).guide(3200, 1);
    doc.composite.planes = {Filled(12)};
    doc.addLayer({0, 0, 2, 2}).name("Only").channel(0, Filled(4));
    return doc;
}

// A greyscale document with a masked layer: its negotiation builds a ramp.
inline docwriter::Document GreyWithMaskedLayer() {
    docwriter::Document doc = docwriter::Grey(4, 3);
    doc.composite.planes = {Filled(12)};
    docwriter::Layer& layer = doc.addLayer({0, 0, 2, 2}).name("Masked");
    layer.channel(-1, Filled(4, 255)).channel(0, Filled(4));
    layer.userMask({0, 0, 1, 1}, Filled(1, 128));
    return doc;
}

// Tests that make their own readers: the host must end clean while they run, so no reader is held for them.
// A bitmap document with a layer: delivered as indexed pixels, it needs the two-colour table.
inline docwriter::Document BitmapWithLayer() {
    docwriter::Document doc = docwriter::Bitmap(10, 2);
    doc.composite.planes = {Filled(20, 1)};
    doc.addLayer({0, 0, 1, 8}).name("Ink").channel(0, Filled(8, 1));
    return doc;
}

class FreshReaders : public LoadedModule {
protected:
    // Runs `operation` on a fresh reader with the n-th host call refused, for n = 1, 2, ... until the
    // operation makes no refused call; after each run the reader is released and the host must be clean.
    // `check` sees the result of each refused run.
    void RefuseEachCallInTurn(const std::function<ZelResult(IZelReader*)>& prepare,
                              const std::function<ZelResult(IZelReader*)>& operation,
                              const std::function<void(ZelResult)>& check) {
        for (std::uint64_t n = 1;; ++n) {
            IZelReader* fresh = Create<IZelReader>(zel_id::kReader);
            ASSERT_EQ(prepare(fresh), 0);
            host.Faults().RefuseNth(n);
            const ZelResult result = operation(fresh);
            const bool refused = host.Faults().Refusals() > 0;
            host.Faults().Clear();
            fresh->Release();
            ASSERT_TRUE(host.Clean()) << "call " << n << ": " << host.Describe();
            ASSERT_EQ(module.canUnloadNow(), 0) << "call " << n;
            if (!refused) {
                EXPECT_EQ(result, 0) << "with nothing refused";
                EXPECT_GT(n, 1u);
                return;
            }
            SCOPED_TRACE(testing::Message() << "call " << n << " refused");
            check(result);
        }
    }
};

// Tests of one reader, made before each test and released after it.
class ReaderTest : public FreshReaders {
protected:
    void SetUp() override {
        FreshReaders::SetUp();
        reader = Create<IZelReader>(zel_id::kReader);
        ASSERT_NE(reader, nullptr);
    }

    void TearDown() override {
        if (reader != nullptr) reader->Release();
        FreshReaders::TearDown();
    }

    using FreshReaders::SetDocument;
    ZelResult SetDocument(const docwriter::Document& doc) { return SetDocument(reader, doc.bytes()); }

    IZelReader* reader = nullptr;
};

}  // namespace reader_test
