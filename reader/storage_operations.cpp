// The reader operations that take a document: the storage, the format check and the layer selection.
#include "document/current_stream.h"
#include "document/header.h"
#include "reader/document_stream.h"
#include "reader/host_objects.h"
#include "reader/reader_object.h"

namespace imbrel {

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::SetStorage(IZelUnknown* newStorage) noexcept {
    // A new storage always starts with the composite image selected.
    if (selector != nullptr) {
        selector->Release();
        selector = nullptr;
    }
    document.selectedLayer = -1;
    // Taken before the old one goes, so handing in the held storage again cannot free it.
    if (newStorage != nullptr) newStorage->AddRef();
    if (storage != nullptr) storage->Release();
    storage = newStorage;

    ZelResult result = 0;
    if (blockService == nullptr) {
        void* service = nullptr;
        result = owner->services->QueryInterface(&zel_id::kMemoryBlocks, &service);
        if (result == 0) blockService = static_cast<IZelMemoryBlocks*>(service);
    }
    if (result == 0) {
        if (blockService != nullptr) document.BindServices(blockService, owner->allocator, owner->services);
        result = OpenDocumentStream();
    }
    if (result == 0) result = ParseDocument();
    CloseDocumentStream();
    return result;
}

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::CanReadFile(const void* fileSpecification, void*) noexcept {
    void* factory = nullptr;
    ZelResult result =
        owner->services->CreateInstance(&zel_id::kHostServicesClass, &zel_id::kStreamFactory, &factory);
    if (result == 0) {
        result = static_cast<IZelStreamFactory*>(factory)->CreateStreamOnPath(fileSpecification, &CurrentStream);
        ReleaseHostObject<IZelStreamFactory>(factory);
        factory = nullptr;
        result = OpenCreatedStream(result);
    }
    ReleaseHostObject<IZelStreamFactory>(factory);
    if (result == 0) result = CheckHeader(document);
    CloseDocumentStream();
    return result;
}

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::SelectLayer(IZelPropertyBag* selection) noexcept {
    // The dictionary is kept even when it is refused, so a later import meets the same refusal.
    if (selection != nullptr) selection->AddRef();
    if (selector != nullptr) selector->Release();
    selector = selection;
    return SelectLayerFormat(document, selector, layout);
}

}  // namespace imbrel
