// The reader object's construction, teardown and its fixed answers.
#include "reader/reader_object.h"

#include <cstring>

#include "document/current_stream.h"
#include "reader/agent_object.h"

namespace imbrel {

// Starts a reader with no storage, block service, selection or current stream and with a zeroed
// layout, and later gives back what it holds. References are counted by hand, so Teardown sets
// each pointer to null after its release and a second call does not release it again. The other
// methods answer with constants or from the parsed document. CurrentStream lies outside the
// object, yet both the constructor and Teardown reset it.
CIB30Agent_IZelReader::CIB30Agent_IZelReader(IZelHostObject* objectOwner) noexcept
    : InterfaceObject(objectOwner), storage(nullptr), blockService(nullptr), selector(nullptr) {
    std::memset(static_cast<void*>(&layout), 0, sizeof layout);
    CurrentStream = nullptr;
}

void CIB30Agent_IZelReader::Teardown() noexcept {
    if (storage != nullptr) {
        storage->Release();
        storage = nullptr;
    }
    if (blockService != nullptr) {
        blockService->Release();
        blockService = nullptr;
    }
    if (CurrentStream != nullptr) {
        CurrentStream->Release();
        CurrentStream = nullptr;
    }
    if (selector != nullptr) {
        selector->Release();
        selector = nullptr;
    }
    document.ReleaseDocument();
}

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::GetReceptorCount(std::int32_t* count) noexcept {
    *count = 1;
    return 0;
}

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::GetReceptorId(std::int32_t index, ZelGuid* out) noexcept {
    // Index 0 is the only valid one, in step with the count of 1 from GetReceptorCount.
    if (index != 0) return kZelErr_InvalidArgument;
    *out = zel_id::kPixelSink;
    return 0;
}

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::SetOptions(void* options) noexcept { return IgnoreOperation(options); }

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::GetDefaultOptions(IZelPropertyBag** out) noexcept {
    // The defaults are the current document's options, not a separate set.
    return GetOptions(out);
}

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::GetInfo(void*, std::uint32_t* out) noexcept {
    *out = 0;
    return kZelErr_InvalidArgument;
}

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::GetLayerCount(std::int32_t* out) noexcept {
    *out = document.layerCount;
    return 0;
}

}  // namespace imbrel
