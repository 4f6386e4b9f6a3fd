#include "cli/console.h"

#include <cstdio>
#include <mutex>

namespace vorlux::cli {
namespace {
std::mutex consoleMutex;
}

void printLine(const QString& text) {
  const QByteArray bytes = text.toUtf8() + '\n';
  std::lock_guard lock(consoleMutex);
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);
}

void printError(const QString& text) {
  const QByteArray bytes = "vorlux-cli: " + text.toUtf8() + '\n';
  std::lock_guard lock(consoleMutex);
  std::fflush(stdout);
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

}  // namespace vorlux::cli
