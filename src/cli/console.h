#pragma once
#include <QString>

namespace vorlux::cli {

// One line to standard output or, prefixed with the tool's name, to
// standard error. Safe to call from several threads. File names go out as the
// bytes they are on disk, so scripts can use them and a terminal shows what
// it can of them.
void printLine(const QString& text);
void printError(const QString& text);
// The same to standard output without the line break (a progress bar).
void printText(const QString& text);

}  // namespace vorlux::cli
