#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace vorlux::cli {

struct NameList {
  std::vector<QString> names;  // in the list's order, empty entries left out
  QString error;               // the list cannot be read
};

// The names in `file` ("-": standard input), each ended by `separator`
// ('\n' or '\0') or by the end; names are bytes, taken as they are.
NameList readNameList(const QString& file, char separator);

// Where a listed name's output goes under the output folder, the folder part
// of the name kept: "a/./b.png" -> "a/b.png", "/data/b.png" -> "data/b.png".
// nullopt for a name that climbs out of the current folder ("../b.png"),
// whose output would land outside the output folder.
std::optional<QString> mirroredName(const QString& listed);

}  // namespace vorlux::cli
