// The documents bundled in samples/, built with the test document writer.
#pragma once

#include <string>
#include <vector>

#include "tests/support/document_writer.h"

namespace samples {

struct SampleDocument {
    std::string fileName;  // e.g. "sample.imb"
    docwriter::Document document;
};

// The main sample: RGB layers with transparency, an offset and an inverted user mask, a hidden and
// a clipped layer, guides and packed rows; then one small document per colour mode, and layered
// documents of 16 and 32 bits with their layers in a layer block and zip-compressed channels, and
// a panorama too wide for the first version, stored as a large document, and one with adjustment layers.
std::vector<SampleDocument> SampleDocuments();

}  // namespace samples
