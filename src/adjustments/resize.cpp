#include <QLabel>
#include <QString>
#include <optional>

#include "adjustments/answer_reading.h"
#include "imaging/view/imaging_view.h"
#include "main_window/ffrm.h"
#include "main_window/mouse_pointer.h"
#include "main_window/user_dialogs.h"
#include "workflow/busy_guard.h"

namespace {

bool withinBounds(const std::optional<int32_t>& side) {
  return side && vorlux::isResizeSide(*side);
}

const QString kPromptByWidth =
    QStringLiteral("Zadejte nový rozměr vodorovně - svisle se přizpůsobí - od 3 do 8000");
const QString kPromptByHeight =
    QStringLiteral("Zadejte nový rozměr svisle - vodorovně se přizpůsobí - od 3 do 8000");
const QString kPromptWidth = QStringLiteral("Zadejte nový rozměr vodorovně - od 3 do 8000");
const QString kPromptHeight = QStringLiteral("Zadejte nový rozměr svisle - od 3 do 8000");

}  // namespace

void FFRm::ZZC_Click(int index) {
  if (SourcePath.isEmpty()) return;
  ImagingView& view = *XObr[0];
  // Without a bitmap there is no ratio to keep and nothing to restore into a
  // shown window; the menu is disabled then, so this only guards code paths.
  if (view.bitmap().isNull()) return;

  BusyScope busy(*this);
  try {
    const int32_t w = view.ImageWidth();
    const int32_t h = view.ImageHeight();
    std::optional<int32_t> n;
    std::optional<int32_t> m;
    switch (index) {
      case 0:
        n = vorlux::readAnswer(dialogs().inputText(kPromptByWidth));
        MousePointer::setHourglass();
        yieldOnce();
        if (n) m = vorlux::partnerSide(*n, w, h);
        break;
      case 1:
        m = vorlux::readAnswer(dialogs().inputText(kPromptByHeight));
        MousePointer::setHourglass();
        yieldOnce();
        if (m) n = vorlux::partnerSide(*m, h, w);
        break;
      case 2:
        n = vorlux::readAnswer(dialogs().inputText(kPromptWidth));
        MousePointer::setHourglass();
        yieldOnce();
        if (!withinBounds(n)) {
          MousePointer::setDefault();
          return;
        }
        // The hourglass stays while the second question is open.
        m = vorlux::readAnswer(dialogs().inputText(kPromptHeight));
        break;
      case 3:
        // Reload rather than undo in memory: the user asked for the picture
        // as it is in the file.
        view.SetSourceFile(QString());
        view.SetSourceFile(SourcePath);
        if (!CheckImagingResult(0)) return;
        if (view.BitsPerPixel() != 24) view.ConvertColorDepth(24, 0, 0);
        if (!CheckImagingResult(0)) return;
        Label1[2]->setText(sourceSizeText());
        finishAdjustment();
        return;
      default:
        return;
    }

    // Something handled while yielding (a failed refresh) may have emptied
    // the window; there is nothing left to resample then.
    if (!withinBounds(n) || !withinBounds(m) || view.bitmap().isNull()) {
      MousePointer::setDefault();
      return;
    }
    view.ResizeImage(static_cast<int16_t>(*n), static_cast<int16_t>(*m));
    if (!CheckImagingResult(1)) return;
    Label1[2]->setText(sourceSizeText());
    finishAdjustment();
  } catch (...) {
    // A failure raised inside the command (not reported through LastError)
    // ends it; the program goes on.
    MousePointer::setDefault();
  }
}

void FFRm::finishAdjustment() {
  XObr[0]->ZoomTo(1.0f);
  XObr[1]->ZoomTo(1.0f);
  yieldOnce();
  RefreshPreview();
  yieldOnce();
  LayoutViews();
  MousePointer::setDefault();
}
