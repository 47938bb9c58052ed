// Module-wide variables: the instance handle and the count of live interface objects.
#pragma once

#include <cstdint>

namespace imbrel {

extern void* ModuleInstance;
extern std::int32_t LiveObjectCount;

}  // namespace imbrel
