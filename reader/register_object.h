// The IZelRegister object: writes the class's agent and reader registry entries.
#pragma once

#include "frame/interface_object.h"
#include "host/zel_plugin.h"

namespace imbrel {

class CIB30Agent_IZelRegister final : public InterfaceObject<CIB30Agent_IZelRegister, IZelRegister> {
public:
    using InterfaceObject::InterfaceObject;

    ZelResult ZEL_STDCALL Register(IZelRegistry* registry, void* context) noexcept override;
    void Teardown() noexcept {}
};

}  // namespace imbrel
