// A signal in the middle of writing: vorlux-cli removes its temporary files
// and ends by that signal, as the shell expects (130, 143, 129).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <string>

#include "raw_cli.h"

namespace {

struct SignalCase {
  const char* name;
  int signal;
  bool batch;  // else one picture with -o
  const char* jobs;
};

class TerminationTest : public testing::TestWithParam<SignalCase> {};

QStringList temporariesIn(const QString& folder) {
  return QDir(folder).entryList({".vorlux-*"}, QDir::Files | QDir::Hidden);
}

// Waits until the tool has a temporary file in `folder` and stops it there;
// false if it ended first.
bool stopWhileWriting(RawCli& cli, const QString& folder) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0) return false;
  ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE);
  bool stopped = false;
  for (int waited = 0; !stopped && waited < 60'000;) {
    pollfd p{watch, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) {
      waited += 100;
      siginfo_t info{};
      if (::waitid(P_PID, id_t(cli.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid != 0)
        break;  // it ended
      continue;
    }
    alignas(inotify_event) char buffer[4096];
    if (::read(watch, buffer, sizeof buffer) <= 0) continue;
    // A temporary has appeared: freeze the tool and see whether it is still there.
    ::kill(cli.pid(), SIGSTOP);
    siginfo_t info{};
    ::waitid(P_PID, id_t(cli.pid()), &info, WSTOPPED | WEXITED | WNOWAIT);
    stopped = !temporariesIn(folder).isEmpty();
    if (!stopped) ::kill(cli.pid(), SIGCONT);
  }
  ::close(watch);
  return stopped;
}

TEST_P(TerminationTest, LeavesNoTemporaryAndEndsByTheSignal) {
  const SignalCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString in = dir.filePath("vstup"), out = dir.filePath(QString::fromUtf8("výstup"));
  ASSERT_TRUE(QDir().mkpath(in) && QDir().mkpath(out));
  // Noise at the finest factors: large files that take a while to write.
  QImage noise(1600, 1200, QImage::Format_RGB888);
  for (int y = 0; y < noise.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(noise.scanLine(y));
    QRandomGenerator(uint(y)).fillRange(row, noise.bytesPerLine() / 4);
  }
  ASSERT_TRUE(noise.save(in + "/p0.bmp"));
  for (int i = 1; i < 8; ++i)
    ASSERT_TRUE(QFile::link(in + "/p0.bmp", in + QStringLiteral("/p%1.bmp").arg(i)));

  std::vector<QByteArray> arguments = {"--luma", "1", "--chroma", "1"};
  if (c.batch) {
    for (const char* a : {"-j", c.jobs, "--out-dir"}) arguments.push_back(a);
    arguments.push_back(QFile::encodeName(out));
    arguments.push_back(QFile::encodeName(in));
  } else {
    for (const char* a : {"-o"}) arguments.push_back(a);
    arguments.push_back(QFile::encodeName(out + "/p0.jpg"));
    arguments.push_back(QFile::encodeName(in + "/p0.bmp"));
  }
  // A loaded machine may let a whole write slip between the temporary's
  // creation and the stop; such a run proves nothing, so it is run again.
  std::unique_ptr<RawCli> cli;
  for (int attempt = 0; attempt < 5 && !cli; ++attempt) {
    cli = std::make_unique<RawCli>(arguments, RawCli::Setup{});
    if (stopWhileWriting(*cli, out)) break;
    cli->wait();
    cli.reset();
    for (const QString& name : QDir(out).entryList(QDir::Files | QDir::Hidden))
      QFile::remove(out + "/" + name);
  }
  ASSERT_TRUE(cli) << "never caught writing";
  ::kill(cli->pid(), c.signal);
  ::kill(cli->pid(), SIGCONT);
  const int status = cli->wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << cli->err().toStdString();
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_EQ(temporariesIn(out), QStringList());
}

const SignalCase kSignalCases[] = {
    {"term_during_a_parallel_batch", SIGTERM, true, "2"},
    {"interrupt_during_a_batch", SIGINT, true, "1"},
    {"hangup_during_one_conversion", SIGHUP, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest, testing::ValuesIn(kSignalCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
