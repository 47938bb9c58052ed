// The IZelAgent object: its one operation accepts anything and does nothing.
#pragma once

#include "frame/interface_object.h"
#include "host/zel_plugin.h"

namespace imbrel {

// Shared with the reader's SetOptions.
inline ZelResult IgnoreOperation(void*) noexcept { return 0; }

class CIB30Agent_IZelAgent final : public InterfaceObject<CIB30Agent_IZelAgent, IZelAgent> {
public:
    using InterfaceObject::InterfaceObject;

    ZelResult ZEL_STDCALL AgentOperation(void* value) noexcept override { return IgnoreOperation(value); }
    void Teardown() noexcept {}
};

}  // namespace imbrel
