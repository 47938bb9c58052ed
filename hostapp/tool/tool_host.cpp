// Loading the plug-in and creating its interface objects for the tool.
#include "hostapp/tool/tool_host.h"

#include <string>

#include "hostapp/tool/failure_reasons.h"
#include "hostapp/tool/tool_error.h"

namespace imbrel_tool {

ToolHost::ToolHost() {
    std::string error;
    // A module that does not load ends the constructor here, with the loader's own message, so
    // NewInterface always has a loaded module and an owner.
    if (!module_.Load(hostapp::PluginModule::DefaultPath(), &error)) throw ToolError(error);
    owner_ = host_.NewInstance();
}

Ref<IZelReader> ToolHost::NewReader() {
    // The pointer comes back untyped, so the id asked for must be that of the type cast to. Ref
    // then releases it.
    return Ref<IZelReader>(static_cast<IZelReader*>(NewInterface(zel_id::kReader, "reader")));
}

Ref<IZelRegister> ToolHost::NewRegister() {
    return Ref<IZelRegister>(static_cast<IZelRegister*>(NewInterface(zel_id::kRegister, "register")));
}

void* ToolHost::NewInterface(const ZelGuid& interfaceId, const char* name) {
    void* object = nullptr;
    const ZelResult result = module_.CreateInterface(owner_, interfaceId, &object);
    // A success that leaves the pointer null counts as a refusal too, so callers never get an
    // empty Ref.
    if (result != kZelOk || object == nullptr) {
        throw ToolError(std::string("the plug-in gives no ") + name + " object: " + DescribeResult(result));
    }
    return object;
}

}  // namespace imbrel_tool
