#pragma once
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/job_executor.h"

namespace vorlux {

// Each job on a std::thread of its own, joined when the executor goes: the
// hand-overs are then ones ThreadSanitizer sees (Qt's pool synchronises
// through code it does not instrument).
class PlainThreadExecutor : public JobExecutor {
 public:
  ~PlainThreadExecutor() override {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) thread.join();
  }
  void run(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(job));
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

}  // namespace vorlux
