#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <vector>

// vorlux-cli started as a shell starts it: arguments as bytes (file names
// that are not UTF-8 pass unchanged, which QProcess cannot do), in a chosen
// folder, with the process id at hand for signals and the wait status
// telling a signal's end from an exit.
class RawCli {
 public:
  struct Setup {
    QByteArray workingFolder;  // empty: the test's own
    // For root: started without the right to read what the mode bits forbid,
    // so an unreadable folder is unreadable. Needs setpriv(1).
    bool obeyModeBits = false;
    QByteArray standardInput = {};  // a file read as standard input; empty: the test's own
  };
  RawCli(const std::vector<QByteArray>& arguments, const Setup& setup);
  ~RawCli();
  RawCli(const RawCli&) = delete;
  RawCli& operator=(const RawCli&) = delete;

  // Whether obeyModeBits can be honoured here.
  static bool canObeyModeBits();

  pid_t pid() const { return pid_; }
  int wait();  // waitpid's status, as WIFEXITED/WTERMSIG read it
  // After wait(): what it wrote.
  QByteArray out() const;
  QByteArray err() const;

 private:
  QTemporaryDir outputs_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// Runs it to the end: exit code (-1 when a signal ended it), output, errors.
struct RawRun {
  int exitCode = -1;
  QByteArray out, err;
};
RawRun runRawCli(const std::vector<QByteArray>& arguments, const RawCli::Setup& setup = {});
