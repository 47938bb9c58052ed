// Threads of one import that run numbered jobs off the calling thread; they never call the host.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace imbrel {

// A machine of many cores lends them all: composing gains on every one of them.
constexpr int kMostWorkers = 16;

// The processors this process may run on, at most kMostWorkers.
int UsableProcessors() noexcept;

// What the workers do: job `job` on behalf of worker `worker` (0 to Workers() - 1); and what they
// ask the calling thread to do for them, which may call the host.
class WorkerJobs {
public:
    virtual void Run(std::int32_t job, int worker) noexcept = 0;
    virtual void Serve(int request) noexcept = 0;

protected:
    ~WorkerJobs() = default;
};

// Jobs are handed in numbered 0, 1, 2, ... and run by whichever worker is free, at most `slots` of
// them handed in and not yet done at any time; job n occupies slot n % slots. The pool is made and
// destroyed on the calling thread; its destruction finishes the jobs handed in and joins every worker.
class WorkerPool {
public:
    static constexpr int kMostSlots = kMostWorkers + 2;

    // Starts up to `workers` threads; Workers() says how many came up (0 when none could).
    WorkerPool(WorkerJobs& jobs, int workers, int slots) noexcept;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Workers() const noexcept { return started_; }
    int Slots() const noexcept { return slots_; }
    // Waits until the slot of job `job` is free: the job that held it before is done.
    void AwaitSlot(std::int32_t job) noexcept;
    // Hands in the next job, whose slot the caller has awaited.
    void Hand(std::int32_t job) noexcept;
    // Waits until every job handed in is done.
    void AwaitAll() noexcept;
    // Called by a job: the calling thread runs Serve(request) while it waits in AwaitSlot or
    // AwaitAll, and the job goes on once it has.
    void AskCaller(int request) noexcept { AwaitServed(Post(request)); }
    // The same in two halves, so that the job works on meanwhile: Post hands the request in and gives
    // its ticket, AwaitServed waits until the calling thread has served it. A job has at most two
    // requests out at a time.
    std::int64_t Post(int request) noexcept;
    void AwaitServed(std::int64_t ticket) noexcept;

private:
    void Work(int worker) noexcept;
    // Waits until `ready` holds, serving what the workers ask for meanwhile; `lock` holds the mutex.
    template <class Ready>
    void AwaitServing(std::unique_lock<std::mutex>& lock, Ready ready) noexcept;

    WorkerJobs& jobs_;
    int slots_;
    int started_ = 0;
    std::thread threads_[kMostWorkers];
    std::mutex mutex_;
    std::condition_variable handedIn_;
    std::condition_variable done_;  // a job is done, or a job asks the calling thread
    std::condition_variable served_;
    static constexpr int kMostRequests = 2 * kMostWorkers;
    int requests_[kMostRequests] = {};  // each worker has two requests out at most
    std::int64_t asked_ = 0;           // requests asked for so far
    std::int64_t answered_ = 0;        // requests served so far, in the order asked
    bool busy_[kMostSlots] = {};
    std::int32_t handed_ = 0;  // jobs handed in so far
    std::int32_t taken_ = 0;   // jobs a worker has taken
    bool stopping_ = false;
};

}  // namespace imbrel
