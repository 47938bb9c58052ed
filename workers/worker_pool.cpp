// The worker threads of one import, and the processors they may use.
#include "workers/worker_pool.h"

#include <algorithm>
#include <bitset>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace imbrel {

// Counts the processors the process may use and runs numbered jobs on worker threads. The calling
// thread goes through AwaitSlot and Hand for each job, then AwaitAll, and serves the workers'
// requests while it waits. One mutex guards the counters and busy flags, but is free while Run or
// Serve works. Without any thread, Hand and Post do the work at once.
int UsableProcessors() noexcept {
    int count = 1;
#ifdef _WIN32
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
        count = static_cast<int>(std::bitset<sizeof process * 8>(process).count());
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
#endif
    return std::clamp(count, 1, kMostWorkers);
}

WorkerPool::WorkerPool(WorkerJobs& jobs, int workers, int slots) noexcept
    : jobs_(jobs), slots_(std::clamp(slots, 1, kMostSlots)) {
    workers = std::clamp(workers, 0, kMostWorkers);
    for (int i = 0; i < workers; ++i) {
        try {
            threads_[i] = std::thread([this, i] { Work(i); });
        } catch (...) {
            break;  // no thread or no memory for one: the workers that came up do the work
        }
        ++started_;
    }
}

WorkerPool::~WorkerPool() {
    // This must come before the join: a job may be waiting for a request that only this thread
    // serves.
    AwaitAll();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    handedIn_.notify_all();
    for (int i = 0; i < started_; ++i) threads_[i].join();
}

template <class Ready>
void WorkerPool::AwaitServing(std::unique_lock<std::mutex>& lock, Ready ready) noexcept {
    for (;;) {
        // Requests go before the ready test. The count rises only after Serve returns, so no job
        // goes on too early, and the loop then looks again for requests posted meanwhile.
        if (answered_ < asked_) {
            const int request = requests_[answered_ % kMostRequests];
            lock.unlock();
            jobs_.Serve(request);
            lock.lock();
            ++answered_;
            served_.notify_all();
            continue;
        }
        if (ready()) return;
        done_.wait(lock);
    }
}

void WorkerPool::AwaitSlot(std::int32_t job) noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    // With 3 slots, job 5 waits for slot 2, last held by job 2.
    AwaitServing(lock, [&] { return !busy_[job % slots_]; });
}

void WorkerPool::Hand(std::int32_t job) noexcept {
    if (started_ == 0) {  // no thread came up: the calling thread does the job
        jobs_.Run(job, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_[job % slots_] = true;
        handed_ = job + 1;
    }
    handedIn_.notify_one();
}

void WorkerPool::AwaitAll() noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    AwaitServing(lock, [&] { return std::none_of(busy_, busy_ + slots_, [](bool busy) { return busy; }); });
}

std::int64_t WorkerPool::Post(int request) noexcept {
    if (started_ == 0) {  // the job runs on the calling thread
        jobs_.Serve(request);
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int64_t ticket = asked_++;
    // The ring holds 32 requests, two for each of 16 workers, so ticket 33 reuses place 1 only
    // after ticket 1 is served.
    requests_[ticket % kMostRequests] = request;
    done_.notify_all();
    return ticket;
}

void WorkerPool::AwaitServed(std::int64_t ticket) noexcept {
    if (started_ == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // Tickets start at 0, so ticket 0 is served once the count reaches 1.
    served_.wait(lock, [&] { return answered_ > ticket; });
}

void WorkerPool::Work(int worker) noexcept {
    for (;;) {
        std::int32_t job = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            handedIn_.wait(lock, [&] { return stopping_ || taken_ < handed_; });
            if (taken_ == handed_) return;  // stopping, and nothing left to take
            job = taken_++;
        }
        jobs_.Run(job, worker);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_[job % slots_] = false;
        }
        done_.notify_all();
    }
}

}  // namespace imbrel
