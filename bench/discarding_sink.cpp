// The discarding sink: it only counts what it is handed.
#include "bench/discarding_sink.h"

namespace bench {

// A refused call returns before anything changes, leaving the previous count in place.
ZelResult ZEL_STDCALL DiscardingSink::BeginImage(std::int32_t, AlphaDescription* alpha, std::int32_t,
                                                 PixelDescription*, std::int32_t, std::int32_t, std::int32_t*) {
    if (const ZelResult admitted = Admit(hostapp::Call::BeginImage); admitted != 0) return admitted;
    // One sink serves many imports, so the count restarts with each image and afterwards covers
    // the last one alone.
    bytesReceived = 0;
    if (targetKind && alpha != nullptr) alpha->targetKind = *targetKind;
    return 0;
}

ZelResult ZEL_STDCALL DiscardingSink::SetPixelDescription(PixelDescription*) {
    return Admit(hostapp::Call::SetPixelDescription);
}

// Only the row's size is used; its pixels are not read, and a refused row is not counted.
ZelResult ZEL_STDCALL DiscardingSink::PutRow(std::int32_t, const void*, std::int32_t rowBytes) {
    if (const ZelResult admitted = Admit(hostapp::Call::PutRow); admitted != 0) return admitted;
    bytesReceived += rowBytes;
    return 0;
}

ZelResult ZEL_STDCALL DiscardingSink::EndImage() { return Admit(hostapp::Call::EndImage); }

}  // namespace bench
