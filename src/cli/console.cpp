/*
 * Writes text as native file-name bytes to standard output or standard error. One mutex covers
 * both streams and each message goes out in a single write, so lines from several threads do not
 * mix.
 */
#include "cli/console.h"

#include <cstdio>
#include <mutex>

#include "imaging/io/native_path.h"

namespace vorlux::cli {
namespace {
std::mutex consoleMutex;
}

void printText(const QString& text) {
  const QByteArray bytes = vorlux::nativePath(text);
  std::lock_guard lock(consoleMutex);
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  // Text without a line break, such as a progress bar, would otherwise wait in the buffer.
  std::fflush(stdout);
}

void printLine(const QString& text) { printText(text + '\n'); }

void printError(const QString& text) {
  const QByteArray bytes = "vorlux-cli: " + vorlux::nativePath(text) + '\n';
  std::lock_guard lock(consoleMutex);
  std::fflush(stdout);
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

}  // namespace vorlux::cli
