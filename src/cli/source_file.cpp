/*
 * Loads a whole file after testing its kind and size, and reports the outcome in the status beside
 * the bytes.
 */
#include "cli/source_file.h"

#include <QFile>
#include <QFileInfo>

#include "imaging/limits.h"

namespace vorlux::cli {

SourceFile readSourceFile(const QString& path) {
  SourceFile source;
  const QFileInfo info(path);
  QFile file(path);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    source.status = Status::FileNotFound;
    return source;
  }
  const qint64 size = file.size();
  if (size > kMaxFileBytes) {
    source.status = Status::TooLarge;
    return source;
  }
  if (size <= 0) {
    source.status = Status::Damaged;
    return source;
  }
  source.bytes = file.readAll();
  // Catches a failed or short read and a file whose size changed meanwhile. Partial bytes stay in
  // the result, so callers must look at the status first.
  if (source.bytes.size() != size) source.status = Status::FileNotFound;
  return source;
}

}  // namespace vorlux::cli
