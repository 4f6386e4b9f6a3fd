/*
 * Runs the command-line tool through fork and exec and collects what it wrote. The constructor
 * prepares arguments and paths before the fork; the child then sends its output and errors to
 * files in a temporary folder, while the parent keeps the process id. wait() polls until the child
 * is reaped and stores its status, which also tells the destructor that nothing is left to kill.
 * The files are complete only after wait().
 */
#include "raw_cli.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <csignal>

namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

bool RawCli::canObeyModeBits() { return ::geteuid() != 0 || ::access(kSetpriv, X_OK) == 0; }

RawCli::RawCli(const std::vector<QByteArray>& arguments, const Setup& setup) {
  std::vector<QByteArray> words;
  if (setup.obeyModeBits && ::geteuid() == 0)
    words = {kSetpriv, "--bounding-set", "-dac_override,-dac_read_search"};
  words.push_back(VORLUX_CLI_PATH);
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into `words`, so they are gathered once it is complete, and before the
  // fork, since allocating in the child might not be safe.
  std::vector<char*> argv;
  for (QByteArray& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const QByteArray outPath = QFile::encodeName(outputs_.filePath("out"));
  const QByteArray errPath = QFile::encodeName(outputs_.filePath("err"));

  pid_ = ::fork();
  if (pid_ != 0) return;
  // The child: only calls that are safe after fork until exec.
  const int out = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
  if (!setup.standardInput.isEmpty()) {
    const int in = ::open(setup.standardInput.constData(), O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0) ::_exit(127);
  }
  if (!setup.workingFolder.isEmpty() && ::chdir(setup.workingFolder.constData()) != 0) ::_exit(127);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

RawCli::~RawCli() {
  // Runs before outputs_ is destroyed, so the child is gone before its folder is removed.
  if (pid_ > 0 && status_ == -1) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

int RawCli::wait() {
  if (pid_ <= 0) return -1;
  // Two minutes at most, as for any run of the tool in these tests.
  for (int tick = 0; status_ == -1; ++tick) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = status;
    } else if (done < 0 && errno != EINTR) {
      break;
    } else {
      // 120,000 ms in steps of 5 ms make 24,000 ticks. The loop goes on after the kill to reap the
      // child, so the status shows the signal.
      if (tick == 120'000 / 5) ::kill(pid_, SIGKILL);
      ::usleep(5000);
    }
  }
  return status_;
}

QByteArray RawCli::out() const { return readAll(outputs_.filePath("out")); }
QByteArray RawCli::err() const { return readAll(outputs_.filePath("err")); }

RawRun runRawCli(const std::vector<QByteArray>& arguments, const RawCli::Setup& setup) {
  RawCli cli(arguments, setup);
  const int status = cli.wait();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, cli.out(), cli.err()};
}
