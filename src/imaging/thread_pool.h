#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorlux {

// Starts a thread running `work`. Throws what std::thread throws
// (std::system_error, std::bad_alloc); a seam where tests make a start fail.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;
std::thread startThread(std::function<void()> work);

// Helper threads started once and kept for the tasks given them.
// Thread-safe: several callers may run tasks at once, and a task may run
// tasks of its own.
class ThreadPool {
 public:
  // Starts up to `helpers` threads through `start`. A start that fails
  // leaves the pool with fewer (none at worst): their work goes to the
  // others and to the callers.
  ThreadPool(unsigned helpers, const ThreadStarter& start);
  ~ThreadPool();  // ends and joins the helpers
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Runs task(0) .. task(count - 1), each exactly once, on the helpers and
  // the calling thread, and returns when all are done. A task that throws
  // leaves the others to finish; the first exception is then thrown here.
  void run(unsigned count, const std::function<void(unsigned)>& task);

 private:
  struct Call;  // one call of run(): its tasks, taken and done
  void help();  // a helper's loop
  void runTask(Call& call, std::unique_lock<std::mutex>& lock);  // takes its next task

  std::mutex mutex_;
  std::condition_variable posted_;    // a call has tasks to take, or the pool ends
  std::condition_variable finished_;  // a task is done
  std::vector<Call*> open_;           // calls with tasks not yet taken, oldest first
  bool ending_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace vorlux
