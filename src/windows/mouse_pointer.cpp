#include "windows/mouse_pointer.h"

#include <QApplication>
#include <QCursor>

namespace vorlux::mouse_pointer {

void setHourglass() {
  if (QApplication::overrideCursor()) {
    QApplication::changeOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
}

void setDefault() {
  // Qt stacks override cursors; the program treats the pointer as one setting.
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

bool isHourglass() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

}  // namespace vorlux::mouse_pointer
