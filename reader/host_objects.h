// Host objects that arrive as untyped out-parameters, and giving them back.
#pragma once

#include "host/zel_object_services.h"

namespace imbrel {

// Releases an object a host call wrote into a void* out-parameter, if it wrote one.
template <class Interface>
void ReleaseHostObject(void* object) noexcept {
    if (object != nullptr) static_cast<Interface*>(object)->Release();
}

}  // namespace imbrel
