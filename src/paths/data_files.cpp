#include "paths/data_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vorlux {

QString dataFilePath(const QString& name) {
  return dataFilePath(name, QCoreApplication::applicationDirPath());
}

QString dataFilePath(const QString& name, const QString& executableFolder) {
  if (name.isEmpty() || executableFolder.isEmpty()) return {};
  const QDir bin(executableFolder);
  // The installed layout is found relative to the executable, so a tree
  // installed under any prefix (or unpacked elsewhere) still finds its files.
  const QString candidates[] = {
      bin.filePath(name),
      bin.filePath(QStringLiteral(VORLUX_DATA_FROM_BIN "/") + name),
  };
  for (const QString& candidate : candidates) {
    const QFileInfo info(candidate);
    if (info.isFile()) return QDir::cleanPath(info.absoluteFilePath());
  }
  return {};
}

QString folderWithSlash(const QString& folder) {
  QString result = folder;
  while (result.endsWith(QLatin1Char('/'))) result.chop(1);
  return result + QLatin1Char('/');
}

}  // namespace vorlux
