#include "parallel_bands.h"

#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace vorlux {
namespace {

// Joins every started helper on the way out, however it is left: a joinable
// thread destroyed unjoined ends the process.
struct JoinAll {
  std::vector<std::thread>& helpers;
  ~JoinAll() {
    for (std::thread& t : helpers)
      if (t.joinable()) t.join();
  }
};

}  // namespace

std::thread startThread(std::function<void()> work) { return std::thread(std::move(work)); }

void runBandsInParallel(unsigned count, const std::function<void(unsigned)>& band,
                        const ThreadStarter& start) {
  if (count == 0) return;
  // The first exception of any band, thrown again here once all are done.
  std::mutex mutex;
  std::exception_ptr failure;
  const auto run = [&band, &mutex, &failure](unsigned i) noexcept {
    try {
      band(i);
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::thread> helpers;
    JoinAll joinAll{helpers};
    // Reserved up front, so adding a started thread can never fail and strand it.
    unsigned wanted = count - 1;
    try {
      helpers.reserve(wanted);
    } catch (const std::bad_alloc&) {
      wanted = 0;
    }
    unsigned started = 0;
    for (; started < wanted; ++started) {
      try {
        helpers.push_back(start([&run, started] { run(started); }));
      } catch (const std::system_error&) {
        break;  // no more threads to be had
      } catch (const std::bad_alloc&) {
        break;
      }
    }
    for (unsigned i = started; i < count; ++i) run(i);
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vorlux
