// Loading the plug-in module: dlopen on Linux, LoadLibraryA on Windows.
#include "hostapp/plugin_module.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <vector>
#endif

namespace hostapp {

namespace {

#if defined(_WIN32)
// Finds, loads and unloads the plug-in module through one small set of helpers written once per
// platform, so the class below them has no platform branches. A path from DefaultPath, or any
// other, goes to Load, which opens the module and looks up its exports by name. Only when all of
// them resolve does the object keep the handle; otherwise it returns to its unloaded state.
// CreateInterface then calls into the module, so it needs a successful Load first.
constexpr const char* kModuleName = "imbrel-import.dll";

std::string ExecutablePath() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length equal to the buffer size means the path was cut short, so it is treated as unknown.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(path, length);
}

void* OpenModule(const std::string& path, std::string* error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr && error != nullptr) {
        *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    }
    return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void CloseModule(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
constexpr const char* kModuleName = "imbrel-import.so";

std::string ExecutablePath() {
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink adds no NUL and cuts a long path silently, so a result that fills all 4096 bytes
    // counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    return std::string(path.data(), static_cast<std::size_t>(length));
}

void* OpenModule(const std::string& path, std::string* error) {
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // module's symbols from serving libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr) *error = "cannot load " + path + ": " + dlerror();
    return handle;
}

void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }

void CloseModule(void* handle) { dlclose(handle); }
#endif

// Function pointers come back as data pointers from both systems' lookups.
template <class Function>
bool Resolve(void* handle, const char* name, Function* into, std::string* error) {
    void* symbol = FindSymbol(handle, name);
    // On failure the target pointer is left as it was, and the error names this export.
    if (symbol == nullptr) {
        if (error != nullptr) *error = std::string("the module does not export ") + name;
        return false;
    }
    *into = reinterpret_cast<Function>(symbol);
    return true;
}

}  // namespace

// Objects and function pointers obtained from the module must no longer be in use here, since
// their code may be unmapped.
PluginModule::~PluginModule() {
    if (handle_ != nullptr) CloseModule(handle_);
}

std::string PluginModule::DefaultPath() {
    // An empty variable counts as unset.
    if (const char* named = std::getenv("IMBREL_PLUGIN"); named != nullptr && *named != '\0') return named;
    // With an unknown folder this is the bare file name, which the system loader looks up by its
    // own search rules.
    return ExecutableFolder() + kModuleName;
}

std::string PluginModule::ExecutableFolder() {
    const std::string executable = ExecutablePath();
    const std::size_t slash = executable.find_last_of("/\\");
    // Keeps the separator: "/opt/app/host" has its last slash at index 8, so the first 9
    // characters give "/opt/app/".
    return slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
}

bool PluginModule::Load(const std::string& path, std::string* error) {
    // One object holds one module; a second load would overwrite the handle and the first could
    // never be closed.
    if (handle_ != nullptr) {
        if (error != nullptr) *error = "a module is already loaded";
        return false;
    }
    void* handle = OpenModule(path, error);
    if (handle == nullptr) return false;
    if (!Resolve(handle, "DllGetClassForm", &getClassForm, error) ||
        !Resolve(handle, "DllGetInterface", &getInterface, error) ||
        !Resolve(handle, "DllGetClassInfo", &getClassInfo, error) ||
        !Resolve(handle, "DllGetClassObject", &getClassObject, error) ||
        !Resolve(handle, "DllCanUnloadNow", &canUnloadNow, error)) {
        // Exports resolved before the missing one are already set and would point into a closed
        // module, so all are cleared.
        getClassForm = nullptr;
        getInterface = nullptr;
        getClassInfo = nullptr;
        getClassObject = nullptr;
        canUnloadNow = nullptr;
        CloseModule(handle);
        return false;
    }
    handle_ = handle;
    return true;
}

ZelResult PluginModule::CreateInterface(IZelHostObject* owner, const ZelGuid& interfaceId, void** out) const {
    // Before a successful Load there is nothing to call, and out is left untouched.
    if (getInterface == nullptr) return kZelErr_NoInterface;
    return getInterface(owner, &zel_id::kAgentClass, &interfaceId, out);
}

}  // namespace hostapp
