/*
 * Collects the files with picture-like names in a folder and, if asked, in its subfolders. walk
 * handles one folder, adds to a shared FolderWalk and calls itself for the subfolders; walkFolder
 * starts it and sorts the pictures. A folder that cannot be read is recorded and the walk goes on
 * with the others.
 */
#include "cli/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "imaging/io/native_path.h"

namespace vorlux::cli {
namespace {

// Names a folder walk takes; files named on the command line are taken
// whatever their name, since the format is read from the content.
constexpr const char* kPictureExtensions[] = {".jpg", ".jpeg", ".jpe",  ".jfif", ".bmp", ".dib",
                                              ".pic", ".tif",  ".tiff", ".pcx",  ".tga", ".png"};

bool hasPictureName(const char* name) {
  const size_t length = std::strlen(name);
  for (const char* extension : kPictureExtensions) {
    const size_t n = std::strlen(extension);
    // Case is ignored, so "A.JPG" matches. The name must be longer than the extension: a file
    // called just ".jpg" does not count.
    if (length > n && ::strncasecmp(name + length - n, extension, n) == 0) return true;
  }
  return false;
}

QString reasonFor(int error) {
  return QStringLiteral("the folder cannot be read: %1")
      .arg(QString::fromStdString(std::generic_category().message(error)));
}

QString joined(const QString& folder, const QString& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

void walk(const QString& folder, const QString& relative, bool recursive, FolderWalk& out) {
  DIR* dir = ::opendir(nativePath(folder).constData());
  if (dir == nullptr) {
    out.unreadable.push_back({folder, reasonFor(errno)});
    return;
  }
  // Subfolders are gathered and walked only after this directory is closed, so a deep tree does
  // not hold one open descriptor per level.
  std::vector<QString> subfolders;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, so it has
    // to be cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      // What was found before the error is kept, and the subfolders seen so far are still walked.
      if (errno != 0) out.unreadable.push_back({folder, reasonFor(errno)});
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    bool isFolder = entry->d_type == DT_DIR;
    // Some file systems do not report the entry type. The link itself is examined here, so a link
    // to a folder is not taken for a folder to walk.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      isFolder =
          ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    const QString path = joined(folder, pathFromNative(name));
    if (isFolder) {
      if (recursive) subfolders.push_back(pathFromNative(name));
    } else if (hasPictureName(name)) {
      // A link to a folder is neither walked nor a picture.
      struct stat target {};
      // This call follows links. When it fails, as for a broken link, the entry is still listed.
      if (::fstatat(::dirfd(dir), name, &target, 0) == 0 && S_ISDIR(target.st_mode)) continue;
      out.pictures.push_back({path, relative});
    }
  }
  ::closedir(dir);
  // The relative path grows along with the real one: below "a", the subfolder "b" is passed on as
  // "a/b".
  for (const QString& name : subfolders)
    walk(joined(folder, name), relative.isEmpty() ? name : relative + '/' + name, recursive, out);
}

}  // namespace

bool isFolder(const QString& path) {
  struct stat st {};
  return ::stat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

FolderWalk walkFolder(const QString& folder, bool recursive) {
  FolderWalk result;
  walk(folder, {}, recursive, result);
  // readdir gives no particular order; sorting makes the result repeatable. The unreadable folders
  // stay in the order they were met.
  std::sort(result.pictures.begin(), result.pictures.end(),
            [](const FoundPicture& a, const FoundPicture& b) { return a.path < b.path; });
  return result;
}

}  // namespace vorlux::cli
