// Running numbered tasks on a few worker threads.
#pragma once

#include <cstddef>
#include <functional>

namespace imbrel_tool {

// The worker count that 0 stands for: one per core the system reports, at least one.
unsigned WorkersForAllCores();

// Calls task(0) .. task(count - 1), each once, on up to `workers` threads (0: one per core); with
// one worker, or one task, on the calling thread. Every thread is joined before it returns; the
// first exception a task threw is thrown again then, and no task starts after it.
void RunTasks(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task);

}  // namespace imbrel_tool
