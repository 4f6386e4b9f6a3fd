/*
 * Turns a failed operation into a message box and, for every kind but Save, a reset of the window.
 * Success returns before anything is shown.
 */
#include "app/status_check.h"

#include <utility>

#include "app/texts.h"
#include "app/user_dialogs.h"

namespace vorlux {

StatusCheck::StatusCheck(UserDialogs& dialogs, std::function<void()> resetWindow)
    : dialogs_(dialogs), resetWindow_(std::move(resetWindow)) {}

bool StatusCheck::passed(CheckKind kind, bool failed) {
  if (!failed) return true;
  switch (kind) {
    case CheckKind::Load:
      dialogs_.message(texts::loadFailed());
      break;
    case CheckKind::Resample:
      dialogs_.message(texts::resampleFailed());
      break;
    case CheckKind::Compression:
      dialogs_.message(texts::compressionFailed());
      break;
    case CheckKind::Save:
      // The picture and its settings stay, so the user can try another target.
      dialogs_.message(texts::saveFailed());
      return false;
  }
  // Load, Resample and Compression break out of the switch to get here; the modal message has been
  // closed by then.
  resetWindow_();
  return false;
}

}  // namespace vorlux
