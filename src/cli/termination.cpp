#include "cli/termination.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace vorlux::cli {

TemporaryFiles& outputTemporaries() {
  // Never destroyed: the waiting thread may need it while the process exits.
  static TemporaryFiles* const temporaries = new TemporaryFiles;
  return *temporaries;
}

namespace {

[[noreturn]] void awaitTermination(sigset_t watched) {
  int received = 0;
  while (::sigwait(&watched, &received) != 0) {
  }
  outputTemporaries().removeAllAndClose();
  ::signal(received, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, received);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(received);
  ::_exit(128 + received);  // not reached: the signal ends the process
}

}  // namespace

void removeTemporariesOnTermination() {
  sigset_t watched;
  sigemptyset(&watched);
  bool any = false;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the caller ignores (nohup, a background job) stays ignored.
    struct sigaction current {};
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
      any = sigaddset(&watched, s) == 0 || any;
  }
  if (!any) return;
  ::pthread_sigmask(SIG_BLOCK, &watched, nullptr);
  std::thread(awaitTermination, watched).detach();
}

}  // namespace vorlux::cli
