// Keeping the process on one processor for a while, so that an import runs on the calling thread alone.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

// The processors this process may run on.
inline int ProcessorsAvailable() {
#ifdef _WIN32
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) return 1;
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
#endif
}

// While it lives, the process (the calling thread on Linux, where a thread's mask is its own) runs
// on the first processor it may use.
class OnOneProcessor {
public:
    OnOneProcessor() {
#ifdef _WIN32
        DWORD_PTR system = 0;
        GetProcessAffinityMask(GetCurrentProcess(), &saved_, &system);
        SetProcessAffinityMask(GetCurrentProcess(), saved_ & (~saved_ + 1));
#else
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof one, &one);
#endif
    }
    ~OnOneProcessor() {
#ifdef _WIN32
        SetProcessAffinityMask(GetCurrentProcess(), saved_);
#else
        sched_setaffinity(0, sizeof saved_, &saved_);
#endif
    }
    OnOneProcessor(const OnOneProcessor&) = delete;
    OnOneProcessor& operator=(const OnOneProcessor&) = delete;

private:
#ifdef _WIN32
    DWORD_PTR saved_ = 0;
#else
    cpu_set_t saved_;
#endif
};
