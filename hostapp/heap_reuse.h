// Large blocks kept in the process's heap once freed, for a process that handles one image after another.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hostapp {

// Images are blocks of many megabytes, several alive at once and freed together. Mapped afresh for
// each and handed back at each free, their pages would be faulted in again for every image, on
// every thread that writes them; kept in the heap they are reused.
inline void KeepFreedBlocksInHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
#endif
}

}  // namespace hostapp
