// Worker threads that take the next task number until none is left or a task failed.
#include "hostapp/tool/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace imbrel_tool {

std::size_t WorkerThreads(std::size_t count, unsigned workers) {
    const unsigned wanted = workers != 0 ? workers : std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min<std::size_t>(count, wanted));
}

void RunTasks(std::size_t count, unsigned workers, const std::function<void(std::size_t, std::size_t)>& task) {
    const std::size_t threads = WorkerThreads(count, workers);
    if (threads == 1) {
        for (std::size_t i = 0; i < count; ++i) task(i, 0);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    std::mutex errorMutex;
    const auto work = [&](std::size_t worker) {
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                task(i, worker);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!firstError) firstError = std::current_exception();
                failed = true;
            }
        }
    };
    {
        // jthreads join when they go. A thread the system refuses leaves its share to the others.
        std::vector<std::jthread> pool;
        try {
            pool.reserve(threads - 1);
            for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work, t);
        } catch (const std::exception&) {
        }
        work(0);
    }
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace imbrel_tool
