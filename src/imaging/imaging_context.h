#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "instruction_set.h"
#include "thread_pool.h"

namespace vorlux {

namespace jpeg {
class OptimisingEncoder;
}

// What one caller of the core keeps for its picture work: how many threads
// one operation may use, how they are started, and the encoder's working
// memory (some bytes per pixel of the last picture) from one encode to the
// next. The window's picture work owns one, each batch worker its own; no
// state is shared between them. Its threads serve the encoder, the
// resampler and the measurements alike. Thread-safe: overlapping encodes each get an
// encoder of their own, and one of them is kept afterwards.
class ImagingContext {
 public:
  // `threads` 0: one per core. The loops use the widest instruction set the
  // processor runs up to `widest`; every result is the same on each.
  explicit ImagingContext(unsigned threads = 0, ThreadStarter start = startThread,
                          InstructionSet widest = InstructionSet::Avx512);
  ~ImagingContext();
  ImagingContext(const ImagingContext&) = delete;
  ImagingContext& operator=(const ImagingContext&) = delete;

  // At least 1, never more than the cores.
  unsigned threads() const { return threads_; }
  InstructionSet instructionSet() const { return instructionSet_; }

  // task(0) .. task(count - 1), each exactly once, on this context's threads
  // and the calling thread; the threads are started on the first call and
  // kept, and those that cannot start leave their tasks to the others. The
  // first exception a task throws is thrown again here once every task is
  // done. Several callers may run tasks at once, and tasks may run tasks of their own.
  void runTasks(unsigned count, const std::function<void(unsigned)>& task) const;

  // work(begin, end, part) on `parts` contiguous slices of [0, count) (at
  // most one slice per item), each exactly once, through runTasks.
  template <class Work>
  void runSlices(int count, int parts, Work&& work) const {
    parts = std::clamp(parts, 1, std::max(1, count));
    runTasks(unsigned(parts), [&work, count, parts](unsigned p) {
      const int part = int(p);
      work(int(int64_t(count) * part / parts), int(int64_t(count) * (part + 1) / parts), part);
    });
  }

  // The kept encoder, or a new one; hand it back with keepEncoder.
  std::unique_ptr<jpeg::OptimisingEncoder> takeEncoder();
  void keepEncoder(std::unique_ptr<jpeg::OptimisingEncoder> encoder) noexcept;
  // Frees the kept encoder's memory, for a step that needs the memory more.
  void releaseEncoderMemory() noexcept;

 private:
  unsigned threads_;
  InstructionSet instructionSet_;
  ThreadStarter start_;
  mutable std::once_flag poolStarted_;
  mutable std::unique_ptr<ThreadPool> pool_;
  std::mutex mutex_;
  std::unique_ptr<jpeg::OptimisingEncoder> idle_;
};

}  // namespace vorlux
