#pragma once
#include <sys/types.h>

#include <QString>
#include <optional>

namespace vorlux::cli {

// What names a file on disk whatever path leads to it (links, "..", symlinks).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// nullopt when nothing exists at `path`.
std::optional<FileIdentity> identityOf(const QString& path);

// Whether two paths name one file: by identity where either exists, else by
// the folder's identity and the name, else by the cleaned absolute paths.
bool nameSameFile(const QString& a, const QString& b);

}  // namespace vorlux::cli
