/*
 * Hands each job to Qt's application-wide thread pool, where it shares threads with other pool
 * users and may queue first.
 */
#include "app/job_executor.h"

#include <QThreadPool>
#include <utility>

namespace vorlux {
namespace {

class ThreadPoolExecutor : public JobExecutor {
 public:
  void run(std::function<void()> job) override {
    QThreadPool::globalInstance()->start(std::move(job));
  }
};

}  // namespace

std::shared_ptr<JobExecutor> makeThreadPoolExecutor() {
  return std::make_shared<ThreadPoolExecutor>();
}

}  // namespace vorlux
