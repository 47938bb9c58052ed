// Where the stored channels of the image being decoded lie: the composite image or the selected layer.
#pragma once

#include <cstdint>

#include "document/document_state.h"

namespace imbrel {

// Where the selected image's data lies and how large its largest byte-count table is.
struct ImageSource {
    const LayerRecord* layer;  // none for the composite image
    std::int32_t dataStart;
    std::int32_t channels;     // channel entries decoded
    std::int32_t tableBytes;
};

}  // namespace imbrel
