/*
 * Tells whether two paths lead to one file by comparing the device and inode numbers from stat,
 * with fallbacks for paths where nothing exists yet.
 */
#include "cli/file_identity.h"

#include <sys/stat.h>

#include "imaging/io/native_path.h"

namespace vorlux::cli {

std::optional<FileIdentity> identityOf(const QString& path) {
  struct stat info {};
  if (::stat(nativePath(path).constData(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

bool nameSameFile(const QString& a, const QString& b) {
  const auto fileA = identityOf(a), fileB = identityOf(b);
  // When just one of them exists, an empty optional meets a filled one and the answer is false.
  if (fileA || fileB) return fileA == fileB;
  const QString pathA = absolutePath(a), pathB = absolutePath(b);
  // The cut keeps the slash, so "/a.jpg" looks up the folder "/" and not an empty path.
  const qsizetype slashA = pathA.lastIndexOf('/'), slashB = pathB.lastIndexOf('/');
  const auto folderA = identityOf(pathA.left(slashA + 1));
  const auto folderB = identityOf(pathB.left(slashB + 1));
  if (folderA && folderB)
    return folderA == folderB && pathA.mid(slashA + 1) == pathB.mid(slashB + 1);
  return pathA == pathB;
}

}  // namespace vorlux::cli
