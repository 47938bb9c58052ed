// The IZelReader object: the document a host imports, from storage to pixel sink.
#pragma once

#include "document/document_state.h"
#include "frame/interface_object.h"
#include "host/zel_plugin.h"
#include "pixels/format_negotiation.h"

namespace imbrel {

// Carries a document from the host's storage to its pixel sink. An import needs SetStorage first,
// which obtains the block service, binds it to the document and parses. SelectLayer may then
// choose a layer, and ReadIntoReceptor opens the stream again, parses afresh and delivers the
// rows. These steps share the document, the selector and the layout.
class CIB30Agent_IZelReader final : public InterfaceObject<CIB30Agent_IZelReader, IZelReader> {
public:
    explicit CIB30Agent_IZelReader(IZelHostObject* objectOwner) noexcept;
    void Teardown() noexcept;

    ZelResult ZEL_STDCALL GetReceptorCount(std::int32_t* count) noexcept override;
    ZelResult ZEL_STDCALL GetReceptorId(std::int32_t index, ZelGuid* out) noexcept override;
    ZelResult ZEL_STDCALL SetStorage(IZelUnknown* newStorage) noexcept override;
    ZelResult ZEL_STDCALL SetOptions(void* options) noexcept override;
    ZelResult ZEL_STDCALL GetDefaultOptions(IZelPropertyBag** out) noexcept override;
    ZelResult ZEL_STDCALL GetOptions(IZelPropertyBag** out) noexcept override;
    ZelResult ZEL_STDCALL GetInfo(void* query, std::uint32_t* out) noexcept override;
    ZelResult ZEL_STDCALL CanReadFile(const void* fileSpecification, void* unused) noexcept override;
    ZelResult ZEL_STDCALL GetLayerCount(std::int32_t* out) noexcept override;
    ZelResult ZEL_STDCALL GetLayerProperties(std::int32_t index, void* unused, IZelPropertyBag** out) noexcept override;
    ZelResult ZEL_STDCALL SelectLayer(IZelPropertyBag* selection) noexcept override;
    ZelResult ZEL_STDCALL ReadIntoReceptor(IZelPixelSink* receptor, const ZelGuid* receptorId) noexcept override;

    // Used by the operations above and by the import.
    ZelResult OpenDocumentStream() noexcept;
    // Static because it works on the shared CurrentStream; operations call it after a failed open
    // too.
    static void CloseDocumentStream() noexcept;
    ZelResult ParseDocument() noexcept;

    // SetStorage takes a reference of its own, held until the next storage or Teardown.
    IZelUnknown* storage;
    DocumentState document;
    // Queried by the first SetStorage that succeeds in it, then kept when the storage changes.
    IZelMemoryBlocks* blockService;
    // Null after SetStorage, which stands for the composite image.
    IZelPropertyBag* selector;
    PixelLayout layout;  // pixelDescription, alphaDescription, layoutCode of the last negotiation
};

}  // namespace imbrel
