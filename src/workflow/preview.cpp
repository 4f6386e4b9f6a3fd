#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>

#include "imaging/view/imaging_view.h"
#include "main_window/ffrm.h"
#include "main_window/mouse_pointer.h"
#include "main_window/user_dialogs.h"
#include "workflow/busy_guard.h"
#include "workflow/grayscale_setting.h"
#include "workflow/size_texts.h"
#include "workflow/texts.h"

namespace {

// Ends a refresh the same way on every way out: no compressed buffer is left
// behind, the pointer is back to normal and later refreshes may run again.
class RefreshRun {
 public:
  RefreshRun(bool& running, ImagingView& source) : running_(running), source_(source) {
    running_ = true;
  }
  ~RefreshRun() {
    running_ = false;
    if (!source_.saveBuffer().empty()) source_.ReleaseSaveBuffer();
    MousePointer::setDefault();
  }
  RefreshRun(const RefreshRun&) = delete;
  RefreshRun& operator=(const RefreshRun&) = delete;

 private:
  bool& running_;
  ImagingView& source_;
};

}  // namespace

void FFRm::RefreshPreview() {
  const auto hasPicture = [this] { return !XObr[0]->bitmap().isNull() && !SourcePath.isEmpty(); };
  if (!hasPicture()) return;
  if (refreshRunning_) {
    // Asked for from inside a running refresh (a resize or a bar change
    // handled while it yields): that refresh covers it, or runs once more.
    refreshPending_ = true;
    return;
  }

  BusyScope busy(*this);
  ImagingView& source = *XObr[0];
  ImagingView& preview = *XObr[1];
  RefreshRun run(refreshRunning_, source);

  // One pass; false when the refresh has to stop.
  const auto pass = [&]() -> bool {
    MousePointer::setHourglass();
    yieldOnce();
    // The settings are read only from here on, so whatever was asked for
    // while yielding is part of this pass.
    refreshPending_ = false;
    // A command handled during the yield may have emptied the window.
    if (!hasPicture()) return false;
    MousePointer::setHourglass();

    source.SetSaveFileName(WorkflowText::bufferSaveName());
    applyGrayscale(source, *Check1);
    source.SetSaveFileType(0);
    source.SetChrominanceFactor(static_cast<int16_t>(HScroll1[0]->value()));
    source.SetLuminanceFactor(static_cast<int16_t>(HScroll1[1]->value()));
    source.SetSaveToBuffer(true);
    source.SaveImage();
    if (!CheckImagingResult(2)) return false;

    if (source.saveBuffer().empty()) return false;  // no buffer: the last preview stays
    preview.LoadFromBuffer(source.saveBuffer());
    if (!CheckImagingResult(2)) return false;

    Label1[3]->setText(SizeText::compressed(static_cast<int64_t>(source.saveBuffer().size())));
    source.ReleaseSaveBuffer();
    MousePointer::setDefault();
    return true;
  };

  try {
    while (pass() && refreshPending_ && hasPicture()) {
    }
  } catch (...) {
    // A failure raised by a call rather than reported through the status
    // counts as a failed compression; it never leaves this handler.
    try {
      dialogs().message(WorkflowText::compressionFailed());
    } catch (...) {
    }
    try {
      resetWindow();
    } catch (...) {
    }
  }
}

void FFRm::HScroll1_Change(int /*index*/) {
  Label1[0]->setText(SizeText::number(HScroll1[0]->value()));
  Label1[1]->setText(SizeText::number(HScroll1[1]->value()));
  RefreshPreview();
}

void FFRm::Check1_Click() { RefreshPreview(); }

void FFRm::Option1_Click(int index) {
  XObr[0]->SetSubsampling(index);
  RefreshPreview();
}
