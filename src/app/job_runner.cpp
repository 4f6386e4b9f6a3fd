#include "app/job_runner.h"

#include <QCoreApplication>
#include <QEvent>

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

namespace {

// Carries a finished job's generation to the runner's thread. Qt deletes the
// event there once delivered, so the job's thread never touches it again after
// posting (a queued functor's last reference may be dropped on either thread).
class JobFinishedEvent : public QEvent {
 public:
  explicit JobFinishedEvent(uint64_t ofJob) : QEvent(type()), generation(ofJob) {}
  static QEvent::Type type() {
    static const QEvent::Type registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
  }
  const uint64_t generation;
};

}  // namespace

// Called by a job with the mailbox locked, so the runner is still there.
void JobRunner::post(Mailbox& mailbox, uint64_t generation) {
  QCoreApplication::postEvent(mailbox.receiver, new JobFinishedEvent(generation));
}

void JobRunner::customEvent(QEvent* event) {
  uint64_t generation = 0;
  {
    // The job posted under this lock: taking it first orders this thread after
    // the job in a way ThreadSanitizer can see, which Qt's event queue is not.
    std::lock_guard lock(mailbox_->mutex);
    if (event->type() != JobFinishedEvent::type()) return;
    generation = static_cast<JobFinishedEvent*>(event)->generation;
  }
  finished(generation);
}

void JobRunner::finished(uint64_t generation) {
  if (generation != generation_ || !running_) return;  // superseded or cancelled
  running_ = false;
  std::function<void()> deliver = std::move(deliver_);
  deliver_ = nullptr;
  if (deliver) deliver();
}

}  // namespace vorlux
