// Reading the layer-and-mask section of a writer's document, with the stream at its length word.
#pragma once

#include <cstddef>
#include <functional>

#include "document/layer_records.h"
#include "tests/document/parser_session.h"
#include "tests/support/document_writer.h"

namespace parsertest {

// Where a file is cut short: the bytes before this offset of the written layout remain.
using CutAt = std::function<std::size_t(const docwriter::Layout&)>;

class LayersFixture : public ParserTest {
protected:
    // Opens the document (cut short when `cut` is given) at its layer-and-mask length word and
    // reads the section, in the layout of the version its header gives.
    ZelResult ReadLayersOf(const docwriter::Document& source, const CutAt& cut = nullptr) {
        written = source.write();
        const docwriter::Bytes bytes = cut ? docwriter::Truncate(written.bytes, cut(written.layout)) : written.bytes;
        Open(bytes, written.layout.layerSectionLength);
        document.version = static_cast<std::int16_t>(written.bytes.at(4) << 8 | written.bytes.at(5));
        return imbrel::ReadLayerSection(document);
    }

    void ExpectNoLayers() {
        EXPECT_EQ(document.layerCount, 0);
        EXPECT_EQ(document.layers, nullptr);
        EXPECT_EQ(host.Counts().liveAllocations, 0);
    }

    docwriter::Written written;
};

}  // namespace parsertest
