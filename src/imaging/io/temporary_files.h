#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <mutex>
#include <vector>

namespace vorlux {

// The temporary files being written, so that a program ended by a signal can
// remove them before it goes. The core makes none of these; a program that
// wants the clean-up owns one and hands it to its writes.
class TemporaryFiles {
 public:
  // Creates the file `name` (it must not exist) and records it, both in one
  // step as far as removeAllAndClose can tell. A descriptor open for
  // writing, or -1 with errno set (ECANCELED once closed).
  int create(const QByteArray& name, mode_t mode);
  // After the file is renamed into place or removed.
  void forget(const QByteArray& name);
  // Removes every recorded file; create refuses from then on.
  void removeAllAndClose();

 private:
  std::mutex mutex_;
  std::vector<QByteArray> names_;
  bool closed_ = false;
};

}  // namespace vorlux
