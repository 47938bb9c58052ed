// The one class this module offers, its three interfaces and the walk over them.
#pragma once

#include <cstdint>

#include "host/zel_plugin.h"

namespace imbrel {

constexpr std::uint32_t kClassCode = 0x0C0000C0;
constexpr std::int32_t kFormSize = 24;
constexpr std::uint32_t kClassRecordCode = 1;
constexpr std::uint32_t kInterfaceRecordCode = 2;

using ClassCallback = ZelResult (*)(const ZelGuid& classId, std::uint32_t classCode, std::int32_t formSize,
                                    ZelFormInit init, ZelFormTerm term, void* user);
using InterfaceCallback = ZelResult (*)(const ZelGuid& classId, std::uint32_t classCode, const ZelGuid& interfaceId,
                                        std::uint32_t interfaceCode, ZelCreator creator, void* user);

// A callback's non-zero result ends the walk and becomes its result.
ZelResult EnumerateClasses(const ZelGuid* classId, ClassCallback onClass, InterfaceCallback onInterface,
                           void* user) noexcept;

}  // namespace imbrel
