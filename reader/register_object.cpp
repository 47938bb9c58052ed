// Registration: the agent entry names the document kind, the reader entry the one receptor it fills.
#include "reader/register_object.h"

namespace imbrel {
namespace {

// Registers the class by creating two registry entries under the same class identifier, one for
// the agent and one for the reader. The agent's entry is filled from a table of strings, the
// reader's with a single identifier. The first failure ends the work and is returned, leaving
// earlier values in place.
struct StringValue {
    const char* key;
    const char* value;
};

const StringValue kAgentValues[] = {
    {"Name", "Imbrel"},          {"Format", "kZelCfFormat_IB30"}, {"FileCreator", "IMBR"},
    {"FileTypes", "IMBD"},       {"MacScrapTypes", "IMBD"},       {"FileExts", "*.imb"},
};

}  // namespace

ZelResult ZEL_STDCALL CIB30Agent_IZelRegister::Register(IZelRegistry* registry, void* context) noexcept {
    IZelPropertyBag* entry = nullptr;
    ZelResult result = registry->CreateEntry(context, &zel_id::kAgentClass, &zel_id::kAgent, &entry);
    if (result != 0) return result;
    for (const StringValue& value : kAgentValues) {
        // Strings are put with size 0, unlike the identifier below, which needs its byte length.
        result = entry->PutValue(kZelValueString, value.value, 0, value.key);
        if (result != 0) return result;
    }
    result = registry->CreateEntry(context, &zel_id::kAgentClass, &zel_id::kReader, &entry);
    if (result != 0) return result;
    return entry->PutValue(kZelValueBytes, &zel_id::kPixelSink, sizeof(ZelGuid), "UnderstoodReceptors");
}

}  // namespace imbrel
