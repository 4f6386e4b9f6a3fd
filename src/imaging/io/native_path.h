#pragma once
#include <QByteArray>
#include <QString>
#include <string_view>

namespace vorlux {

// File names on Linux are bytes in no fixed encoding. A QString path carries
// each byte that is not part of valid UTF-8 as a lone surrogate
// U+DC80..U+DCFF, so every name read from the system goes back to it
// unchanged (Qt's own conversion turns such bytes into U+FFFD for good).
QString pathFromNative(std::string_view bytes);
QByteArray nativePath(const QString& path);

// The path as people read it: the bytes that are not UTF-8 shown as U+FFFD.
QString displayPath(const QString& path);

// `path` joined to the current folder when relative, cleaned; the current
// folder's own name may hold any bytes too.
QString absolutePath(const QString& path);

}  // namespace vorlux
