#include "imaging/view/imaging_view.h"
#include "main_window/ffrm.h"
#include "main_window/mouse_pointer.h"
#include "workflow/busy_guard.h"

void FFRm::ZZD_Click(int index) {
  if (XObr[0]->bitmap().isNull() || SourcePath.isEmpty()) return;
  BusyScope busy(*this);
  try {
    const float factor = index == 0 ? 1.0f : index == 1 ? 2.0f : index == 2 ? 4.0f : 0.0f;
    if (factor > 0.0f) {
      XObr[0]->ZoomTo(factor);
      XObr[1]->ZoomTo(factor);
    }
    // The preview is rebuilt although no setting changed: the views keep
    // their factor across the reload.
    RefreshPreview();
    LayoutViews();
  } catch (...) {
    // A failure raised by a view ends the command; the program goes on.
    MousePointer::setDefault();
  }
}
