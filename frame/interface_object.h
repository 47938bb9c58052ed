// Reference counting and owner references, written once for the three interface objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "frame/module_state.h"
#include "host/zel_object_services.h"

namespace imbrel {

// Allocates through the owner's allocator, retrying through the process new-handler; on success
// the owner holds two more references and LiveObjectCount is one higher.
void* AllocateInterfaceObject(std::uint32_t size, IZelHostObject* owner) noexcept;

// Every interface object starts with its operations table, its owner and its reference count.
// Derived supplies Teardown(), run by the final Release before the memory goes back.
template <class Derived, class Interface>
class InterfaceObject : public Interface {
public:
    using InterfaceType = Interface;

    IZelHostObject* owner;
    std::int32_t refCount;

    explicit InterfaceObject(IZelHostObject* objectOwner) noexcept : owner(objectOwner), refCount(1) {}
    InterfaceObject(const InterfaceObject&) = delete;
    InterfaceObject& operator=(const InterfaceObject&) = delete;

    // Identity belongs to the owner.
    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) noexcept final {
        return owner->QueryInterface(interfaceId, out);
    }

    std::uint32_t ZEL_STDCALL AddRef() noexcept final {
        owner->AddRef();
        return static_cast<std::uint32_t>(std::atomic_ref<std::int32_t>(refCount).fetch_add(1) + 1);
    }

    std::uint32_t ZEL_STDCALL Release() noexcept final {
        const std::int32_t n = std::atomic_ref<std::int32_t>(refCount).fetch_sub(1) - 1;
        IZelHostObject* const objectOwner = owner;
        if (n == 0) {
            Derived* self = static_cast<Derived*>(this);
            self->Teardown();
            self->~Derived();
            objectOwner->allocator->Free(self);
            --LiveObjectCount;
            objectOwner->Release();
        }
        objectOwner->Release();
        return static_cast<std::uint32_t>(n);
    }
};

// The creator the class table hands out for one kind of interface object.
template <class Derived>
ZelResult ZEL_STDCALL CreateInterfaceObject(IZelHostObject* owner, void** out) noexcept {
    void* memory = AllocateInterfaceObject(sizeof(Derived), owner);
    if (memory == nullptr) {
        *out = nullptr;
        return kZelErr_NoMemory;
    }
    *out = static_cast<typename Derived::InterfaceType*>(new (memory) Derived(owner));
    return 0;
}

}  // namespace imbrel
