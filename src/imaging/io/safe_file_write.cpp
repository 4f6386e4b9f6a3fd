#include "safe_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <vector>

#include "imaging/core_boundary.h"
#include "native_path.h"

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

QByteArray folderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  if (slash == 0) return QByteArrayLiteral("/");
  return path.left(slash);
}

// Follows symbolic links to the file they name, which need not exist yet;
// empty for a loop or an unreadable link.
QByteArray followLinks(QByteArray path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = ::readlink(path.constData(), target.data(), target.size());
    if (n <= 0 || size_t(n) >= target.size()) return {};
    QByteArray next(target.data(), n);
    path = next.startsWith('/') ? next : folderOf(path) + '/' + next;
  }
  return {};
}

// Read-only as the user sees it: no write permission for anyone, or none for
// us. The mode bits count even for root, who could write anyway.
bool isReadOnly(const QByteArray& path, const struct stat& st, int access) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
         ::eaccess(path.constData(), access) != 0;
}

// Where the bytes go and what the new file inherits from the one it replaces.
struct Target {
  QByteArray path;
  QByteArray folder;
  bool exists = false;
  struct stat st {};
};

Status checkTarget(const QString& requested, Target& out) {
  if (requested.isEmpty()) return Status::WriteFailed;
  const QByteArray name = nativePath(requested);
  // What the name finally leads to comes first: a device or pipe (say
  // /dev/stdout, whose links end in /proc) is no regular file, whatever its
  // folder allows.
  struct stat reached {};
  if (::stat(name.constData(), &reached) == 0 && !S_ISREG(reached.st_mode)) return Status::NotAFile;
  out.path = followLinks(name);
  if (out.path.isEmpty()) return Status::WriteFailed;
  out.folder = folderOf(out.path);

  struct stat folder {};
  if (::stat(out.folder.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
    return Status::FolderNotFound;
  if (isReadOnly(out.folder, folder, W_OK | X_OK)) return Status::ReadOnly;

  if (::stat(out.path.constData(), &out.st) == 0) {
    out.exists = true;
    if (!S_ISREG(out.st.st_mode)) return Status::NotAFile;
    if (isReadOnly(out.path, out.st, W_OK)) return Status::ReadOnly;
  } else if (errno != ENOENT) {
    return Status::WriteFailed;
  }
  return Status::Ok;
}

// A new file beside the target, private until it is complete; the name is
// short and fixed in length, as the target's own may be at the length limit.
int createTemporary(const QByteArray& folder, QByteArray& name, mode_t mode,
                    TemporaryFiles* temporaries) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    name = folder + "/.vorlux-" + QByteArray::number(QRandomGenerator::global()->generate(), 16) +
           ".tmp";
    const int fd = temporaries
                       ? temporaries->create(name, mode)
                       : ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The replaced file's owner where we may set it (group alone otherwise),
// then its mode: chown may clear set-id bits, so the mode comes last.
bool inheritOwnerAndMode(int fd, const struct stat& st) {
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, uid_t(-1), st.st_gid);
  return ::fchmod(fd, st.st_mode & 07777) == 0;
}

// A rename is durable only once its folder is; file systems that cannot sync
// a folder say EINVAL, which is no failure of ours.
bool syncFolder(const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return synced;
}

Status writePieces(const NextPiece& next, const QString& path, TemporaryFiles* temporaries) {
  Target target;
  if (Status s = checkTarget(path, target); s != Status::Ok) return s;

  QByteArray temporary;
  // A new file gets what the umask allows, as any new file would.
  const int fd =
      createTemporary(target.folder, temporary, target.exists ? 0600 : 0666, temporaries);
  if (fd < 0) return errno == ECANCELED ? Status::Cancelled : Status::WriteFailed;

  bool written = !target.exists || inheritOwnerAndMode(fd, target.st);
  for (std::span<const uint8_t> piece; written && !(piece = next()).empty();)
    written = writeAll(fd, piece);
  written = written && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  const bool renamed =
      written && closed && ::rename(temporary.constData(), target.path.constData()) == 0;
  if (!renamed) ::unlink(temporary.constData());
  if (temporaries) temporaries->forget(temporary);
  if (!renamed) return Status::WriteFailed;
  return syncFolder(target.folder) ? Status::Ok : Status::WriteFailed;
}

}  // namespace

Result<void> writeFileAtomically(std::span<const uint8_t> bytes, const QString& path,
                                 TemporaryFiles* temporaries) {
  return writeFileAtomically({bytes}, path, temporaries);
}

Result<void> writeFileAtomically(std::initializer_list<std::span<const uint8_t>> pieces,
                                 const QString& path, TemporaryFiles* temporaries) {
  auto piece = pieces.begin();
  const auto next = [&]() {
    while (piece != pieces.end() && piece->empty()) ++piece;  // an empty piece would end the file
    return piece == pieces.end() ? std::span<const uint8_t>() : *piece++;
  };
  return writeFileAtomically(next, path, temporaries);
}

Result<void> writeFileAtomically(const NextPiece& next, const QString& path,
                                 TemporaryFiles* temporaries) {
  return atCoreBoundary([&]() -> Result<void> { return writePieces(next, path, temporaries); });
}

}  // namespace vorlux
