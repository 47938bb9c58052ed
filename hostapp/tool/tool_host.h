// The tool as a host: the stand-in host's services and the plug-in module found beside the tool.
#pragma once

#include <memory>

#include "hostapp/host.h"
#include "hostapp/plugin_module.h"

namespace imbrel_tool {

// Gives back one reference to a plug-in or host object when it goes out of scope.
struct Releaser {
    void operator()(IZelUnknown* object) const {
        if (object != nullptr) object->Release();
    }
};
template <class Interface>
using Ref = std::unique_ptr<Interface, Releaser>;

class ToolHost {
public:
    // Loads the module (IMBREL_PLUGIN may name another file); throws ToolError when it cannot.
    ToolHost();
    ToolHost(const ToolHost&) = delete;
    ToolHost& operator=(const ToolHost&) = delete;

    hostapp::Host& Services() { return host_; }
    // One interface object of the plug-in's class; throws ToolError when the module refuses.
    Ref<IZelReader> NewReader();
    Ref<IZelRegister> NewRegister();

private:
    void* NewInterface(const ZelGuid& interfaceId, const char* name);

    // The module outlives the host's objects, which may still point into it when they go.
    hostapp::PluginModule module_;
    hostapp::Host host_;
    hostapp::HostInstance* owner_ = nullptr;
};

}  // namespace imbrel_tool
