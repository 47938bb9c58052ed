// Decoding a large image on worker threads, band of rows by band of rows, every channel of a band at once.
#pragma once

#include <cstdint>

#include "document/document_state.h"
#include "pixels/delivered_layout.h"
#include "pixels/image_source.h"

namespace imbrel {

// Decodes the image into `pixels`, the locked image block of `layout`, when it is large enough for
// worker threads to gain: the calling thread reads the stored bytes of each band of rows, of every
// channel, and the workers decode and place them, so that each band of the block is written by one
// core while it is in its cache. Every host call is made on the calling thread, and the workers are
// joined before this returns. True when the image is decoded. False when it is left to the calling
// thread: small images, rows whose stored bytes would take too much memory up front, channels
// inflated from a zlib stream, or anything failing on the way (a read, a block); what the block then
// holds means nothing, and the stream is anywhere.
bool DecodeInBands(DocumentState& document, const DeliveredLayout& layout, const ImageSource& source,
                   std::uint8_t* pixels) noexcept;

}  // namespace imbrel
