#pragma once
#include <QString>
#include <QStringList>

namespace vorlux {

// Turns a filter text of the form "Description|*.EXT|Description|*.EXT|" into
// Qt name filters ("Description (*.EXT)"). Patterns match any letter case in
// the dialog (photo.jpg, PHOTO.JPG, Photo.Jpg).
QStringList toQtNameFilters(const QString& barSeparated);

}  // namespace vorlux
