// The thread pool: every task runs exactly once, whatever threads it got,
// for several callers at once and for tasks that run tasks of their own.
#include "imaging/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace vorlux;

namespace {

struct StartFailure {
  const char* name;
  int failingStart;  // 0-based index of the start that throws; -1: none
  bool badAlloc;     // else std::system_error, as when the system has no threads left
};

class ThreadStartFailure : public testing::TestWithParam<StartFailure> {};

// The pool is started once: the starts it asks for, up to the one refused,
// serve every job after.
TEST_P(ThreadStartFailure, EveryTaskStillRunsOnceAndTheResultIsWhole) {
  const StartFailure& c = GetParam();
  constexpr unsigned kHelpers = 5, kTasks = 6;
  constexpr int kRows = 600;
  int starts = 0;
  const ThreadStarter failing = [&](std::function<void()> work) {
    if (starts++ == c.failingStart) {
      if (c.badAlloc) throw std::bad_alloc();
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(work));
  };
  ThreadPool pool(kHelpers, failing);
  for (int job = 0; job < 3; ++job) {
    std::vector<int> rows(kRows, 0);
    std::vector<std::atomic<int>> runs(kTasks);
    pool.run(kTasks, [&](unsigned task) {
      ++runs[task];
      for (int y = kRows * int(task) / int(kTasks); y < kRows * int(task + 1) / int(kTasks); ++y)
        rows[size_t(y)] += y * y;
    });
    for (unsigned task = 0; task < kTasks; ++task) EXPECT_EQ(runs[task], 1) << "task " << task;
    for (int y = 0; y < kRows; ++y) ASSERT_EQ(rows[size_t(y)], y * y) << "row " << y;
  }
  EXPECT_EQ(starts, c.failingStart < 0 ? int(kHelpers) : c.failingStart + 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, ThreadStartFailure,
                         testing::Values(StartFailure{"all_start", -1, false},
                                         StartFailure{"first_start_out_of_memory", 0, true},
                                         StartFailure{"third_start_out_of_memory", 2, true},
                                         StartFailure{"last_start_out_of_memory", 4, true},
                                         StartFailure{"third_start_no_threads_left", 2, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Tasks that wait for each other finish as long as each waits only for
// tasks taken before it, as the metric's wavefront does, even on a pool
// smaller than the job; and tasks that run jobs of their own, from several
// callers at once.
TEST(ThreadPool, WaitingAndNestedTasksFromSeveralCallersAllFinish) {
  for (unsigned helpers : {0u, 1u, 3u}) {
    ThreadPool pool(helpers, startThread);
    constexpr unsigned kOuter = 4, kInner = 5;
    std::atomic<int> runs{0};
    const auto job = [&] {
      std::vector<std::atomic<int>> done(kOuter);
      pool.run(kOuter, [&](unsigned outer) {
        if (outer > 0)
          while (done[outer - 1] == 0) std::this_thread::yield();
        pool.run(kInner, [&](unsigned) { ++runs; });
        done[outer] = 1;
      });
    };
    {
      std::jthread other(job);
      job();
    }
    EXPECT_EQ(runs, int(2 * kOuter * kInner)) << helpers;
  }
}

}  // namespace

// A task that throws, on a helper or on the calling thread, leaves the others
// to run; its exception reaches the caller once all are done.
TEST(ThreadPool, ATasksExceptionReachesTheCallerAfterAllTasksRan) {
  ThreadPool pool(3, startThread);
  for (unsigned throwing : {0u, 3u}) {
    std::vector<std::atomic<int>> runs(4);
    const auto task = [&](unsigned i) {
      ++runs[i];
      if (i == throwing) throw std::bad_alloc();
    };
    EXPECT_THROW(pool.run(4, task), std::bad_alloc) << throwing;
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(runs[i], 1) << "task " << i;
  }
}
