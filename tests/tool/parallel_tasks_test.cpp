// The worker threads of the PNG writer: every task once, and a task's exception back on the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "hostapp/tool/parallel_tasks.h"

namespace {

TEST(RunTasks, RunsEveryTaskOnceAndEachWorkerOnOneThread) {
    for (const unsigned workers : {1u, 4u, 0u, 64u}) {
        const std::size_t threads = imbrel_tool::WorkerThreads(300, workers);
        std::vector<std::atomic<int>> runs(300);
        // A worker's tasks run one after the other: it never finds its counter taken.
        std::vector<std::atomic<bool>> busy(threads);
        std::atomic<int> overlaps{0};
        imbrel_tool::RunTasks(runs.size(), workers, [&](std::size_t i, std::size_t worker) {
            ASSERT_LT(worker, threads);
            if (busy[worker].exchange(true)) ++overlaps;
            ++runs[i];
            busy[worker] = false;
        });
        for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], 1) << "task " << i << ", " << workers << " workers";
        EXPECT_EQ(overlaps, 0);
    }
    EXPECT_EQ(imbrel_tool::WorkerThreads(3, 64), 3u);
    EXPECT_EQ(imbrel_tool::WorkerThreads(0, 4), 1u);
    imbrel_tool::RunTasks(0, 4, [](std::size_t, std::size_t) { FAIL() << "no task to run"; });
}

TEST(RunTasks, AFailingTaskStopsTheRestAndItsExceptionComesBack) {
    std::atomic<int> started{0};
    const auto failAtTen = [&](std::size_t i, std::size_t) {
        ++started;
        if (i == 10) throw std::runtime_error("task 10 failed");
    };
    EXPECT_THROW(imbrel_tool::RunTasks(100, 1, failAtTen), std::runtime_error);
    EXPECT_EQ(started, 11);  // on one worker, in order
    try {
        imbrel_tool::RunTasks(1000, 4, failAtTen);
        ADD_FAILURE() << "no exception came back";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "task 10 failed");
    }
}

}  // namespace
