/*
 * Starts the program under test as a child process, waits for it and hands back its exit code and
 * decoded output. The terminal variant wraps the same call in script, which takes one shell
 * command line, so each word is quoted first.
 */
#include "cli_run.h"

#include <QProcess>

namespace {

CliRun run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  CliRun result;
  if (!process.waitForFinished(120000)) {
    // Reached on a timeout or a failed start; exitCode keeps its -1.
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

QString shellQuoted(const QString& word) {
  QString quoted = word;
  // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
  quoted.replace('\'', "'\\''");
  return '\'' + quoted + '\'';
}

}  // namespace

CliRun runCli(const QStringList& arguments) { return run(VORLUX_CLI_PATH, arguments); }

CliRun runCliOnTerminal(const QStringList& arguments) {
  QStringList words{shellQuoted(VORLUX_CLI_PATH)};
  for (const QString& a : arguments) words << shellQuoted(a);
  // -e: script's exit code is the command's.
  return run("script", {"-q", "-e", "-c", words.join(' '), "/dev/null"});
}
