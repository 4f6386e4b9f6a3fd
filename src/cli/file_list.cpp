/*
 * Reads lists of file names and maps a listed name to its place under an output folder. Names are
 * split as raw bytes and turned into paths one by one, so no text decoding of the list can alter
 * them.
 */
#include "cli/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <system_error>

#include "imaging/io/native_path.h"

namespace vorlux::cli {

NameList readNameList(const QString& file, char separator) {
  NameList list;
  const bool standardInput = file == QStringLiteral("-");
  const int fd =
      standardInput ? STDIN_FILENO : ::open(nativePath(file).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    list.error = QString::fromStdString(std::generic_category().message(errno));
    return list;
  }
  QByteArray pending;  // the start of a name the next read goes on with
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Names read before the error stay in the list, so callers have to look at `error` and not
      // just at the names.
      list.error = QString::fromStdString(std::generic_category().message(errno));
      break;
    }
    if (n == 0) {
      // The last name counts even without a separator after it.
      if (!pending.isEmpty()) list.names.push_back(pathFromNative(pending.toStdString()));
      break;
    }
    pending.append(buffer, n);
    qsizetype start = 0;
    // With "a\n\nb" in one read, "a" is taken, the empty entry is skipped and "b" stays pending
    // until more bytes or the end arrive.
    for (qsizetype end; (end = pending.indexOf(separator, start)) >= 0; start = end + 1)
      if (end > start)
        list.names.push_back(pathFromNative({pending.constData() + start, size_t(end - start)}));
    pending.remove(0, start);
  }
  if (!standardInput) ::close(fd);
  return list;
}

std::optional<QString> mirroredName(const QString& listed) {
  // Cleaning comes first so that a climb hidden inside the name surfaces at its front:
  // "a/../../b.png" becomes "../b.png".
  QString relative = QDir::cleanPath(listed);
  while (relative.startsWith('/')) relative.remove(0, 1);
  // The slash is part of the test, so a file called "..b.png" is still accepted.
  if (relative == QStringLiteral("..") || relative.startsWith(QStringLiteral("../")))
    return std::nullopt;
  // The root itself mirrors as --out-dir itself, never as an absolute name.
  return relative.isEmpty() ? QStringLiteral(".") : relative;
}

}  // namespace vorlux::cli
