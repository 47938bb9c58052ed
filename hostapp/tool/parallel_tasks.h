// Running numbered tasks on a few worker threads.
#pragma once

#include <cstddef>
#include <functional>

namespace imbrel_tool {

// The threads RunTasks uses for `count` tasks: `workers`, or one per core the system reports when
// it is 0, but no more than there are tasks, and at least one.
std::size_t WorkerThreads(std::size_t count, unsigned workers);

// Calls task(i, worker) for i = 0 .. count - 1, each once, on WorkerThreads(count, workers)
// threads, worker being the number of the thread that runs it (below that count), so that a task
// can use what earlier tasks of its thread left; with one thread, on the calling thread. Every
// thread is joined before it returns; the first exception a task threw is thrown again then, and no
// task starts after it.
void RunTasks(std::size_t count, unsigned workers, const std::function<void(std::size_t, std::size_t)>& task);

}  // namespace imbrel_tool
