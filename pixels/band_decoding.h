// Decoding a large image on worker threads, band of rows by band of rows, every channel of a band at once.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "pixels/delivered_layout.h"
#include "pixels/image_source.h"
#include "pixels/placement.h"

namespace imbrel {

enum class BandDecoding { Decoded, NotTried, Abandoned };

// Decodes the image into `frame` (the locked image block of `layout`; its row clearing is not
// used, each band clears its own rows) when it is large enough for worker threads to gain: the
// calling thread reads the stored bytes of each band of rows, of every channel, and the workers
// decode and place them, so that each band of the block is written by one core while it is in
// that core's cache. Every host call is made on the calling thread, and the workers are joined
// before this returns. NotTried: the image is left to the calling thread as it was (small images,
// few processors). Abandoned: the same, but after a start that moved the stream, set the mask
// bytes and wrote the block: rows whose stored bytes would take too much memory up front, or
// anything failing on the way (a read, a block, a zlib stream).
BandDecoding DecodeInBands(DocumentState& document, const DeliveredLayout& layout, const PixelFrame& frame,
                           const ImageSource& source) noexcept;

}  // namespace imbrel
