#pragma once
#include <functional>
#include <memory>

namespace vorlux {

// Where picture jobs run. The program uses Qt's shared thread pool; tests
// may start a plain thread per job, whose hand-over ThreadSanitizer sees.
class JobExecutor {
 public:
  virtual ~JobExecutor() = default;
  // Runs `job` on another thread; it must not throw.
  virtual void run(std::function<void()> job) = 0;
};

std::shared_ptr<JobExecutor> makeThreadPoolExecutor();

}  // namespace vorlux
