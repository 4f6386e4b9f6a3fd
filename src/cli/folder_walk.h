#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace vorlux::cli {

// A picture a folder walk found: its path and its folder relative to the
// walked folder ("" at the top, "a/b" below).
struct FoundPicture {
  QString path;
  QString relativeFolder;
};

// A folder the walk could not read, and why.
struct UnreadableFolder {
  QString path;
  QString reason;
};

struct FolderWalk {
  std::vector<FoundPicture> pictures;  // sorted by path
  std::vector<UnreadableFolder> unreadable;
};

// Whether `path` names a folder, or a link to one.
bool isFolder(const QString& path);

// The files in `folder` named like pictures (whatever bytes their names hold),
// with `recursive` also those of its subfolders. Links to folders are not
// followed, so a loop cannot trap the walk; a link to a file, a pipe or a
// broken link with a picture's name is listed, for reading it to say what it
// is.
FolderWalk walkFolder(const QString& folder, bool recursive);

}  // namespace vorlux::cli
