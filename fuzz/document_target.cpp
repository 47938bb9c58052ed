// libFuzzer target: every input is a document handed to a reader of the plug-in linked in.
#include <cstdio>
#include <cstdlib>

#include "fuzz/document_driver.h"

extern "C" ZelResult DllGetInterface(IZelHostObject* owner, const ZelGuid* classId, const ZelGuid* interfaceId,
                                     void** out) noexcept;
extern "C" ZelResult DllCanUnloadNow() noexcept;

namespace {

// The linked-in exports in the loader's shape, so the driver drives them as it drives a loaded module.
const hostapp::PluginModule& LinkedModule() {
    static hostapp::PluginModule module;
    module.getInterface = &DllGetInterface;
    module.canUnloadNow = &DllCanUnloadNow;
    return module;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> problems = fuzz::RunDocument(LinkedModule(), data, size);
    if (problems.empty()) return 0;
    for (const std::string& problem : problems) std::fprintf(stderr, "document input: %s\n", problem.c_str());
    std::abort();
}
