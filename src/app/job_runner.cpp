#include "app/job_runner.h"

namespace vorlux {

JobRunner::JobRunner(std::shared_ptr<JobExecutor> executor, QObject* parent)
    : QObject(parent), executor_(std::move(executor)), mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->receiver = this;
}

JobRunner::~JobRunner() {
  stop_.request_stop();
  // After this a job posts nothing; what it posted before goes with this object.
  std::lock_guard lock(mailbox_->mutex);
  mailbox_->receiver = nullptr;
}

uint64_t JobRunner::begin() {
  stop_.request_stop();
  stop_ = std::stop_source();
  running_ = true;
  return ++generation_;
}

void JobRunner::cancel() {
  ++generation_;
  stop_.request_stop();
  running_ = false;
  deliver_ = nullptr;
}

// Called by a job with the mailbox locked, so the runner is still there.
void JobRunner::post(Mailbox& mailbox, uint64_t generation) {
  QMetaObject::invokeMethod(
      mailbox.receiver,
      [receiver = mailbox.receiver, generation] { receiver->finished(generation); },
      Qt::QueuedConnection);
}

void JobRunner::finished(uint64_t generation) {
  if (generation != generation_ || !running_) return;  // superseded or cancelled
  running_ = false;
  std::function<void()> deliver = std::move(deliver_);
  deliver_ = nullptr;
  if (deliver) deliver();
}

}  // namespace vorlux
