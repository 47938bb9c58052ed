// The module-wide document stream and checked calls on it.
#include "document/current_stream.h"

namespace imbrel {

IZelByteStream* CurrentStream = nullptr;

ZelResult ReadStreamBytes(void* buffer, std::int32_t count) noexcept {
    if (CurrentStream == nullptr) return kZelErr_ReadFailed;
    std::int32_t actual = 0;
    return CurrentStream->Read(buffer, count, &actual);
}

ZelResult GetStreamPosition(std::int32_t* position) noexcept {
    if (CurrentStream == nullptr) return kZelErr_ReadFailed;
    return CurrentStream->GetPosition(position);
}

ZelResult SetStreamPosition(std::int32_t position) noexcept {
    if (CurrentStream == nullptr) return kZelErr_ReadFailed;
    return CurrentStream->SetPosition(position);
}

}  // namespace imbrel
