// The document stream of a reader operation: opened on the storage, parsed, closed on every path.
#include "reader/document_stream.h"

#include "document/current_stream.h"
#include "document/header.h"
#include "document/image_resources.h"
#include "document/layer_records.h"
#include "reader/host_objects.h"
#include "reader/reader_object.h"

namespace imbrel {
namespace {

constexpr const char* kFormatName = "kZelCfFormat_IB30";

}  // namespace

ZelResult OpenCreatedStream(ZelResult created) noexcept {
    if (created != 0) return created;
    if (CurrentStream == nullptr) return kZelErr_ReadFailed;  // a factory that made nothing
    const ZelResult opened = CurrentStream->Open(0, 1);
    if (opened == 0) StreamOpened();
    return opened;
}

ZelResult CIB30Agent_IZelReader::OpenDocumentStream() noexcept {
    if (storage == nullptr) return kZelErr_NoMemory;
    IZelServiceProvider* services = owner->services;
    void* factory = nullptr;
    void* formats = nullptr;
    ZelResult result = services->CreateInstance(&zel_id::kHostServicesClass, &zel_id::kStreamFactory, &factory);
    if (result == 0)
        result = services->CreateInstance(&zel_id::kHostServicesClass, &zel_id::kFormatTable, &formats);
    if (result == 0) {
        StreamFormatSpec spec;  // the second field is left as it is: the host fills the record
        spec.kind = 0;
        spec.offset = 0;
        spec.flags = 1;
        spec.limitLow = -1;
        spec.limitHigh = 0x7FFFFFFF;
        result = static_cast<IZelFormatTable*>(formats)->LookUpFormat(kFormatName, &spec);
        if (result == 0) {
            result = OpenCreatedStream(
                static_cast<IZelStreamFactory*>(factory)->CreateStreamOnStorage(storage, &spec, &CurrentStream));
        }
    }
    ReleaseHostObject<IZelFormatTable>(formats);
    ReleaseHostObject<IZelStreamFactory>(factory);
    return result;
}

void CIB30Agent_IZelReader::CloseDocumentStream() noexcept {
    if (CurrentStream == nullptr) return;
    CurrentStream->Close();
    CurrentStream->Release();
    CurrentStream = nullptr;
}

ZelResult CIB30Agent_IZelReader::ParseDocument() noexcept {
    // Every section may need a block for its tables; without the service nothing is parsed.
    if (blockService == nullptr) return kZelErr_NoMemory;
    ZelResult result = ReadHeader(document);
    if (result == 0) result = ReadColorModeData(document);
    if (result == 0) result = ReadImageResources(document);
    if (result == 0) result = ReadLayerSection(document);
    if (result == 0)
        result = NegotiateFormat(document, layout, document.channelCount, document.columnCount, document.rowCount);
    return result;
}

}  // namespace imbrel
