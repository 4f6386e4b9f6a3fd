/*
 * Creates a chain of folders and turns a failure into the system's error text, using error codes
 * rather than exceptions.
 */
#include "cli/output_folder.h"

#include <filesystem>
#include <system_error>

#include "imaging/io/native_path.h"

namespace vorlux::cli {

QString makeFolders(const QString& path) {
  if (path.isEmpty()) return {};  // the current folder
  const std::filesystem::path folder(nativePath(path).toStdString());
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Success is judged by what exists now, since create_directories also returns false for a folder
  // already there. A non-folder may leave `error` clear, so the next line supplies a reason.
  if (!error && std::filesystem::is_directory(folder, error)) return {};
  if (!error) error = std::make_error_code(std::errc::not_a_directory);
  return QString::fromStdString(error.message());
}

}  // namespace vorlux::cli
