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

unsigned WorkersForAllCores() { return std::max(1u, std::thread::hardware_concurrency()); }

void RunTasks(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task) {
    const std::size_t threads = std::min<std::size_t>(count, workers == 0 ? WorkersForAllCores() : workers);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    std::mutex errorMutex;
    const auto work = [&] {
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                task(i);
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
            for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
        } catch (const std::exception&) {
        }
        work();
    }
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace imbrel_tool
