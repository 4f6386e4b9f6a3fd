/*
 * Bounds the threads and instruction set picture work may use, starts the pool on first use, and
 * lends out one cached encoder under a mutex.
 */
#include "imaging_context.h"

#include "imaging/jpeg/optimising_encoder.h"
#include "imaging/usable_cores.h"

namespace vorlux {

ImagingContext::ImagingContext(unsigned threads, ThreadStarter start, InstructionSet widest)
    : instructionSet_(std::min(widest, widestInstructionSet())), start_(std::move(start)) {
  const unsigned cores = usableCores();
  // With 8 cores, 0 gives 8, 16 gives 8 and 3 gives 3.
  threads_ = threads == 0 ? cores : std::min(threads, cores);
}

// Defined here, where OptimisingEncoder is complete, as unique_ptr's deleter requires.
ImagingContext::~ImagingContext() = default;

void ImagingContext::runTasks(unsigned count, const std::function<void(unsigned)>& task) const {
  // One thread fewer, since the caller works too; if construction throws, the next call tries
  // again.
  std::call_once(poolStarted_,
                 [this] { pool_ = std::make_unique<ThreadPool>(threads_ - 1, start_); });
  pool_->run(count, task);
}

std::unique_ptr<jpeg::OptimisingEncoder> ImagingContext::takeEncoder() {
  {
    std::lock_guard lock(mutex_);
    // The move leaves idle_ null, so an overlapping caller builds its own.
    if (idle_) return std::move(idle_);
  }
  return std::make_unique<jpeg::OptimisingEncoder>();
}

void ImagingContext::keepEncoder(std::unique_ptr<jpeg::OptimisingEncoder> encoder) noexcept {
  std::lock_guard lock(mutex_);
  if (!idle_) idle_ = std::move(encoder);
  // Otherwise `encoder` goes when this returns: one kept is enough to reuse.
}

void ImagingContext::releaseEncoderMemory() noexcept {
  // Declared before the lock because locals are destroyed in reverse order.
  std::unique_ptr<jpeg::OptimisingEncoder> released;
  std::lock_guard lock(mutex_);
  released.swap(idle_);  // freed after the lock is let go
}

}  // namespace vorlux
