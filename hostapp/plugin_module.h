// Loads the plug-in module as a real host does and resolves its five exports.
#pragma once

#include <string>

#include "host/zel_plugin.h"

namespace hostapp {

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // The module next to the running executable, unless IMBREL_PLUGIN names another file.
    static std::string DefaultPath();
    // The folder of the running executable, with its trailing separator (empty when unknown).
    static std::string ExecutableFolder();
    // Loads the module and resolves every export; false with a reason when any is missing.
    bool Load(const std::string& path, std::string* error);
    bool Loaded() const { return handle_ != nullptr; }

    // Creates one interface object of the module's class for the owner.
    ZelResult CreateInterface(IZelHostObject* owner, const ZelGuid& interfaceId, void** out) const;

    DllGetClassFormFn getClassForm = nullptr;
    DllGetInterfaceFn getInterface = nullptr;
    DllGetClassInfoFn getClassInfo = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;

private:
    void* handle_ = nullptr;
};

}  // namespace hostapp
