/*
 * Neither function looks at its arguments: one returns an empty list, the other false.
 */
#include "file_filter.h"
QStringList toQtNameFilters(const QString&) { return {}; }
bool matchesPattern(const QString&, const QString&) { return false; }
