#include "thread_pool.h"

#include <algorithm>
#include <exception>

namespace vorlux {

std::thread startThread(std::function<void()> work) { return std::thread(std::move(work)); }

struct ThreadPool::Call {
  const std::function<void(unsigned)>* task = nullptr;
  unsigned count = 0, taken = 0, done = 0;
  std::exception_ptr failure;  // the first task's that threw
};

ThreadPool::ThreadPool(unsigned helpers, const ThreadStarter& start) {
  try {
    // Reserved up front, so adding a started thread can never fail and strand it.
    helpers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
      std::thread helper = start([this] { help(); });
      if (helper.joinable()) helpers_.push_back(std::move(helper));
    }
  } catch (...) {
    // No more threads to be had: those started take the work with the caller.
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  posted_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

// With `lock` held, on entry and on return.
void ThreadPool::runTask(Call& call, std::unique_lock<std::mutex>& lock) {
  const unsigned i = call.taken++;
  if (call.taken == call.count) open_.erase(std::find(open_.begin(), open_.end(), &call));
  lock.unlock();
  std::exception_ptr failure;
  try {
    (*call.task)(i);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  if (failure && !call.failure) call.failure = failure;
  // The call may end as soon as the lock goes: nothing touches it after this.
  if (++call.done == call.count) finished_.notify_all();
}

void ThreadPool::help() {
  std::unique_lock lock(mutex_);
  for (;;) {
    posted_.wait(lock, [this] { return ending_ || !open_.empty(); });
    if (open_.empty()) return;
    runTask(*open_.front(), lock);
  }
}

void ThreadPool::run(unsigned count, const std::function<void(unsigned)>& task) {
  if (count == 0) return;
  Call call;
  call.task = &task;
  call.count = count;
  std::unique_lock lock(mutex_);
  open_.push_back(&call);
  if (count > 1 && !helpers_.empty()) posted_.notify_all();
  while (call.taken < call.count) runTask(call, lock);
  finished_.wait(lock, [&call] { return call.done == call.count; });
  lock.unlock();
  if (call.failure) std::rethrow_exception(call.failure);
}

}  // namespace vorlux
