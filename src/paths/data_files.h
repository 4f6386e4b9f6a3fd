#pragma once
#include <QString>

namespace vorlux {

// Where the program's data files (the help documents) are: beside the
// executable in a build tree, in <prefix>/share/vorlux once installed.

// Full path of the data file `name`, or "" when neither place has it.
// Needs a QCoreApplication (it asks for the executable's folder).
QString dataFilePath(const QString& name);

// The same search starting from the folder `executableFolder`.
QString dataFilePath(const QString& name, const QString& executableFolder);

// `folder` with exactly one trailing "/".
QString folderWithSlash(const QString& folder);

}  // namespace vorlux
