/*
 * Turns the error status of the two views into one user message and, for the graver kinds, an
 * emptied window. Callers pass the kind of step they just ran and stop when the answer is false.
 * The reset clears the loaded flag, from which UpdateCommandState derives which controls are
 * usable.
 */
#include <QGroupBox>
#include <QLabel>

#include "imaging/view/imaging_view.h"
#include "main_window/ffrm.h"
#include "main_window/menu_state.h"
#include "main_window/mouse_pointer.h"
#include "main_window/user_dialogs.h"
#include "startup/app_state.h"
#include "workflow/texts.h"

namespace {

// The order counts: any severity above Nothing shows the message, and only one above ReportOnly
// resets the window.
enum Severity { Nothing = 0, ReportOnly = 1, ReportAndReset = 2 };

}  // namespace

bool FFRm::CheckImagingResult(int kind) {
  Severity severity = Nothing;
  QString text;
  switch (kind) {
    case 0:
      if (XObr[0]->LastError() != 0) {
        text = WorkflowText::loadFailed();
        severity = ReportAndReset;
      }
      break;
    case 1:
      if (XObr[0]->LastError() != 0) {
        text = WorkflowText::resampleFailed();
        severity = ReportAndReset;
      }
      break;
    case 2: {
      // Both views are read; a failure of either gives one message.
      const bool sourceFailed = XObr[0]->LastError() != 0;
      const bool previewFailed = XObr[1]->LastError() != 0;
      if (sourceFailed || previewFailed) {
        text = WorkflowText::compressionFailed();
        severity = ReportAndReset;
      }
      break;
    }
    case 3:
      if (XObr[0]->LastError() != 0) {
        text = WorkflowText::saveFailed();
        // A failed save leaves the loaded picture usable, so the window is not reset.
        severity = ReportOnly;
      }
      break;
    // An unknown kind checks nothing and counts as success.
    default:
      break;
  }
  if (severity != Nothing) dialogs().message(text);
  if (severity > ReportOnly) resetWindow();
  return severity == Nothing;
}

// Back to the Empty state: no picture, no stale sizes, no compressed buffer.
void FFRm::resetWindow() {
  XObr[0]->SetSourceFile(QString());
  Label1[2]->setText(QString());
  Label1[3]->setText(QString());
  Label1[4]->setText(QString());
  if (!XObr[0]->saveBuffer().empty()) XObr[0]->ReleaseSaveBuffer();
  XObr[1]->SetSourceFile(QString());
  setWindowTitle(WorkflowText::windowTitle());
  XObr[0]->hide();
  XObr[1]->hide();
  // Cleared before UpdateCommandState, which reads it; the other order would leave the picture
  // commands enabled.
  Startup::ImageLoaded = false;
  UpdateCommandState();
  MousePointer::setDefault();
}

void FFRm::UpdateCommandState() {
  const bool loaded = Startup::ImageLoaded;
  ZZB[1]->setEnabled(loaded);
  setMenuEnabled(ZZA[1], loaded);
  setMenuEnabled(ZZA[2], loaded);
  Frame1[0]->setEnabled(loaded);
}
