#pragma once
#include <functional>
#include <thread>

namespace vorlux {

// Starts a thread running `work`. Throws what std::thread throws
// (std::system_error, std::bad_alloc); a seam where tests make a start fail.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;
std::thread startThread(std::function<void()> work);

// Runs band(0) .. band(count - 1), each exactly once, and returns when all
// are done: helper threads take the first bands, the calling thread the last
// one and every band whose helper could not be started. A band that throws
// leaves the others to finish; the first exception is then thrown here.
void runBandsInParallel(unsigned count, const std::function<void(unsigned)>& band,
                        const ThreadStarter& start = startThread);

}  // namespace vorlux
