#pragma once
#include <QString>

namespace vorlux::cli {

// Makes the folder `path` and those above it that are missing, whatever bytes
// their names hold ("" is the current folder). "" when it exists afterwards,
// else why it does not.
QString makeFolders(const QString& path);

}  // namespace vorlux::cli
