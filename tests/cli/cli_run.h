#pragma once
#include <QString>
#include <QStringList>

// vorlux-cli run as a separate process, as scripts use it.
struct CliRun {
  int exitCode = -1;  // -2 when it crashed, -1 when it did not finish
  QString out, err;
};

CliRun runCli(const QStringList& arguments);

// The same on a pseudo-terminal (through script(1)), for what it shows on
// one; standard output and error arrive together in `out`.
CliRun runCliOnTerminal(const QStringList& arguments);
