#include "safe_file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

namespace vorlux {
namespace {

// write() until done; a short write followed by an error is a failure, which
// not every file wrapper reports.
bool writeAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

Status writeFileAtomically(std::span<const uint8_t> bytes, const QString& path) {
  if (path.isEmpty()) return Status::WriteFailed;
  const QFileInfo target(path);
  if (target.isDir()) return Status::WriteFailed;
  const QString folder = target.absolutePath();

  int fd = -1;
  QByteArray temporary;
  for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
    // A short fixed-length name: the target's own may already be at the length limit.
    const QString name = folder + QStringLiteral("/.vorlux-") +
                         QString::number(QRandomGenerator::global()->generate(), 16) +
                         QStringLiteral(".tmp");
    temporary = QFile::encodeName(name);
    // 0666 lets the umask decide, as for any new file.
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Status::WriteFailed;
  }
  if (fd < 0) return Status::WriteFailed;

  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed ||
      ::rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) !=
          0) {
    ::unlink(temporary.constData());
    return Status::WriteFailed;
  }
  return Status::Ok;
}

}  // namespace vorlux
