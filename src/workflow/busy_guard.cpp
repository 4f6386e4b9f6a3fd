#include "workflow/busy_guard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "main_window/ffrm.h"
#include "main_window/mouse_pointer.h"

// Repaints and window-system notices (resize, expose, close) are handled;
// mouse and keyboard input waits in the queue until the command has ended, so
// the user cannot start a second command inside a running one.
void FFRm::yieldOnce() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

BusyScope::BusyScope(FFRm& window) : window_(window) { ++window_.busyDepth_; }

BusyScope::~BusyScope() {
  if (--window_.busyDepth_ > 0) return;
  MousePointer::setDefault();
  if (window_.closePending_) {
    window_.closePending_ = false;
    // Closed from the event loop, once the handler that ran the command has
    // returned, so nothing on its stack outlives the window's unload.
    FFRm* target = &window_;
    QTimer::singleShot(0, target, [target] { target->close(); });
  }
}

bool BusyScope::busy(const FFRm& window) { return window.busyDepth_ > 0; }
