// Reader operations still to be built; each answers that it cannot read the document yet.
#include "reader/reader_object.h"

namespace imbrel {

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::ReadIntoReceptor(IZelPixelSink*, const ZelGuid*) noexcept {
    return kZelErr_NotThisFormat;
}

}  // namespace imbrel
