// Driving one reader of the loaded module: storage, selection, import, dictionaries.
#include "bench/import_session.h"

#include <stdexcept>
#include <string>

#include "bench/discarding_sink.h"

namespace bench {

ImportSession::ImportSession() {
    // Filling every image block would add a pass over its memory that belongs to no import.
    host_.SetBlockFill(std::nullopt);
    std::string error;
    if (!module_.Load(hostapp::PluginModule::DefaultPath(), &error)) throw std::runtime_error(error);
    void* reader = nullptr;
    // A success code alone is not enough: the pointer must be set too, since the other methods and
    // the destructor use reader_ unchecked.
    if (module_.CreateInterface(host_.NewInstance(), zel_id::kReader, &reader) != 0 || reader == nullptr) {
        throw std::runtime_error("the module made no reader");
    }
    reader_ = static_cast<IZelReader*>(reader);
}

// The storage is null when SetDocument was never called. Both references are released here, before
// the members are destroyed, because the reader's code lives in the module and its host must
// outlast it.
ImportSession::~ImportSession() {
    if (storage_ != nullptr) storage_->Release();
    reader_->Release();
}

// The session owns one storage reference at a time, so the previous one is released before its
// pointer is overwritten.
ZelResult ImportSession::SetDocument(docwriter::Bytes bytes) {
    if (storage_ != nullptr) storage_->Release();
    storage_ = host_.NewMemoryStorage(std::move(bytes));
    return SetStorageAgain();
}

// Needs an earlier SetDocument, as storage_ is null until then.
ZelResult ImportSession::SetStorageAgain() { return reader_->SetStorage(storage_); }

ZelResult ImportSession::SelectLayer(std::int32_t index) {
    hostapp::PropertyBag* selection = host_.NewBag();
    ZelResult result = selection->PutValue(kZelValueInt32, &index, 4, "kZelSelectorKey_layerIndex");
    if (result == 0) result = reader_->SelectLayer(selection);
    // Released whether or not the selection succeeded; result holds the first failure.
    selection->Release();
    return result;
}

ZelResult ImportSession::SelectComposite() { return reader_->SelectLayer(nullptr); }

ZelResult ImportSession::Import(DiscardingSink& sink) { return reader_->ReadIntoReceptor(&sink, &zel_id::kPixelSink); }

ZelResult ImportSession::ReadLayerDictionaries() {
    std::int32_t layers = 0;
    ZelResult result = reader_->GetLayerCount(&layers);
    // Stops at the first failure, and a document without layers returns the count's own result.
    for (std::int32_t i = 0; result == 0 && i < layers; ++i) {
        IZelPropertyBag* properties = nullptr;
        result = reader_->GetLayerProperties(i, nullptr, &properties);
        if (properties != nullptr) properties->Release();
    }
    return result;
}

}  // namespace bench
