// Whether the processor has the wider vectors, asked once.
#include "compose/vector_lanes.h"

namespace imbrel {

bool HasFourLanes() noexcept {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

bool HasEightLanes() noexcept {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0;
    }();
    return has;
}

}  // namespace imbrel
