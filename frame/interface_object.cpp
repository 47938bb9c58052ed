// Allocation of interface objects with the new-handler retry, and the module variables.
#include "frame/interface_object.h"

namespace imbrel {

void* ModuleInstance = nullptr;
std::int32_t LiveObjectCount = 0;

void* AllocateInterfaceObject(std::uint32_t size, IZelHostObject* owner) noexcept {
    void* memory = owner->allocator->Allocate(size);
    while (memory == nullptr) {
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) return nullptr;
        try {
            handler();
        } catch (...) {  // a handler that throws has given up; nothing may cross into the host
            return nullptr;
        }
        memory = owner->allocator->Allocate(size);
    }
    owner->AddRef();
    owner->AddRef();
    ++LiveObjectCount;
    return memory;
}

}  // namespace imbrel
