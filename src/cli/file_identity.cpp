#include "cli/file_identity.h"

#include <sys/stat.h>

#include "imaging/native_path.h"

namespace vorlux::cli {

std::optional<FileIdentity> identityOf(const QString& path) {
  struct stat info {};
  if (::stat(nativePath(path).constData(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

}  // namespace vorlux::cli
