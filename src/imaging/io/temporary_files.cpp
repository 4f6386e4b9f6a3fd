/*
 * Lists unfinished temporary files under one mutex. create holds it from the open to the listing,
 * so removeAllAndClose either finds the new file or has already made create refuse.
 */
#include "temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vorlux {

int TemporaryFiles::create(const QByteArray& name, mode_t mode) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    errno = ECANCELED;
    return -1;
  }
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  // A failed open is not listed: the name may be another's file.
  if (fd >= 0) names_.push_back(name);
  return fd;
}

void TemporaryFiles::forget(const QByteArray& name) {
  std::lock_guard lock(mutex_);
  if (const auto it = std::find(names_.begin(), names_.end(), name); it != names_.end())
    names_.erase(it);
}

void TemporaryFiles::removeAllAndClose() {
  std::lock_guard lock(mutex_);
  for (const QByteArray& name : names_) ::unlink(name.constData());
  names_.clear();
  closed_ = true;
}

}  // namespace vorlux
