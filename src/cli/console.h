#pragma once
#include <QString>

namespace vorlux::cli {

// One line to standard output or, prefixed with the tool's name, to
// standard error. Safe to call from several threads.
void printLine(const QString& text);
void printError(const QString& text);

}  // namespace vorlux::cli
