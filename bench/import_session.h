// A reader of the loaded module on its own stand-in host, as a real host would drive it.
#pragma once

#include <cstdint>
#include <memory>

#include "hostapp/host.h"
#include "hostapp/plugin_module.h"
#include "tests/support/bytes.h"

namespace bench {

class DiscardingSink;

class ImportSession {
public:
    // Loads the module next to the benchmark and creates a reader; throws std::runtime_error when
    // either fails.
    ImportSession();
    ~ImportSession();
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    hostapp::Host& Host() { return host_; }

    // Keeps the bytes in a host memory storage and hands it to the reader.
    ZelResult SetDocument(docwriter::Bytes bytes);
    // SetStorage again with the storage of the last SetDocument: the whole head is parsed afresh.
    ZelResult SetStorageAgain();
    ZelResult SelectLayer(std::int32_t index);
    // The composite again, after a layer was selected.
    ZelResult SelectComposite();
    ZelResult Import(DiscardingSink& sink);
    // The layer count and every layer's property dictionary, each released at once.
    ZelResult ReadLayerDictionaries();

private:
    hostapp::Host host_;
    hostapp::PluginModule module_;
    IZelReader* reader_ = nullptr;
    IZelUnknown* storage_ = nullptr;
};

}  // namespace bench
