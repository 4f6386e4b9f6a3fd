#pragma once
#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stop_token>
#include <utility>

#include "app/job_executor.h"
#include "imaging/result.h"

namespace vorlux {

// Runs picture jobs off the window's thread, the newest one wins: a new job
// tells the one before it to stop and drops its result, cancel() drops the
// running one. A result reaches its handler on the window's thread. Neither
// side waits for the other: a job keeps its own copies of what it reads, and
// one still running when the runner goes ends unheard.
class JobRunner : public QObject {
  Q_OBJECT
 public:
  explicit JobRunner(std::shared_ptr<JobExecutor> executor, QObject* parent = nullptr);
  ~JobRunner() override;

  // `work(stop)` runs on another thread and returns a Result<T>; anything it
  // throws becomes a failed Result. `done` gets the result unless a newer
  // job or a cancel() came first.
  template <typename R, typename Work, typename Done>
  void start(Work work, Done done);

  void cancel();
  // A job whose result is still wanted is running.
  bool isRunning() const { return running_; }

 protected:
  void customEvent(QEvent* event) override;

 private:
  // What a job and the runner share; the mutex is the hand-over of results.
  struct Mailbox {
    std::mutex mutex;
    JobRunner* receiver = nullptr;  // null once the runner is gone
  };

  uint64_t begin();
  void finished(uint64_t generation);
  static void post(Mailbox& mailbox, uint64_t generation);

  std::shared_ptr<JobExecutor> executor_;
  std::shared_ptr<Mailbox> mailbox_;
  std::stop_source stop_;
  uint64_t generation_ = 0;
  bool running_ = false;
  std::function<void()> deliver_;  // hands the newest job's result to its handler
};

template <typename R, typename Work, typename Done>
void JobRunner::start(Work work, Done done) {
  const uint64_t generation = begin();
  auto slot = std::make_shared<std::optional<R>>();
  deliver_ = [mailbox = mailbox_, slot, done = std::move(done)]() mutable {
    std::optional<R> result;
    {
      std::lock_guard lock(mailbox->mutex);
      result = std::move(*slot);
    }
    if (result) done(std::move(*result));
  };
  executor_->run([mailbox = mailbox_, slot, work = std::move(work), stop = stop_.get_token(),
                  generation]() mutable {
    R result;
    try {
      result = work(stop);
    } catch (const std::bad_alloc&) {
      result = R::failed(Status::OutOfMemory);
    } catch (const std::exception& e) {
      result = R::failed(Status::Failed, e.what());
    } catch (...) {
      result = R::failed(Status::Failed);
    }
    std::lock_guard lock(mailbox->mutex);
    *slot = std::move(result);
    if (mailbox->receiver) post(*mailbox, generation);
  });
}

}  // namespace vorlux
