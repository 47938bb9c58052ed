// The class table and its walk.
#include "frame/class_table.h"

#include "frame/interface_object.h"
#include "reader/agent_object.h"
#include "reader/reader_object.h"
#include "reader/register_object.h"

namespace imbrel {
namespace {

// Reports one class and then its interfaces to the caller's callbacks, passing `user` through
// untouched. The form functions handed out with the class do nothing, so a form gets no set-up or
// tear-down here.
ZelResult ZEL_STDCALL FormInit(void*) { return 0; }
void ZEL_STDCALL FormTerm(void*) {}

struct InterfaceEntry {
    const ZelGuid* id;
    std::uint32_t code;
    ZelCreator creator;
};

// Interfaces are reported in this order, each with the creator instantiated for its own type.
const InterfaceEntry kInterfaces[] = {
    {&zel_id::kRegister, kInterfaceRecordCode, &CreateInterfaceObject<CIB30Agent_IZelRegister>},
    {&zel_id::kAgent, kInterfaceRecordCode, &CreateInterfaceObject<CIB30Agent_IZelAgent>},
    {&zel_id::kReader, kInterfaceRecordCode, &CreateInterfaceObject<CIB30Agent_IZelReader>},
};

}  // namespace

ZelResult EnumerateClasses(const ZelGuid* classId, ClassCallback onClass, InterfaceCallback onInterface,
                           void* user) noexcept {
    // A null classId matches the class; a different id yields 0 without a callback, so 0 does not
    // prove a match.
    if (classId != nullptr && !(*classId == zel_id::kAgentClass)) return 0;
    if (onClass != nullptr) {
        const ZelResult result = onClass(zel_id::kAgentClass, kClassCode, kFormSize, &FormInit, &FormTerm, user);
        if (result != 0) return result;
    }
    // Either callback may be null, which skips its part of the walk.
    if (onInterface == nullptr) return 0;
    for (const InterfaceEntry& entry : kInterfaces) {
        const ZelResult result =
            onInterface(zel_id::kAgentClass, kClassCode, *entry.id, entry.code, entry.creator, user);
        if (result != 0) return result;
    }
    return 0;
}

}  // namespace imbrel
