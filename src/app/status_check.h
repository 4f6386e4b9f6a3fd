#pragma once
#include <functional>

namespace vorlux {

class UserDialogs;

// The operations whose outcome is checked after they ran.
enum class CheckKind {
  Load,         // a picture was loaded from its file
  Resample,     // the picture was resampled
  Compression,  // the preview was compressed or decoded again
  Save,         // the picture was saved as a JPEG file
};

// Tells the user in Czech when an operation failed; a failed load, resample
// or compression then puts the window back into its empty state (after the
// message box is closed); a failed save changes nothing.
class StatusCheck {
 public:
  StatusCheck(UserDialogs& dialogs, std::function<void()> resetWindow);
  // True when the operation succeeded.
  bool passed(CheckKind kind, bool failed);

 private:
  UserDialogs& dialogs_;
  std::function<void()> resetWindow_;
};

}  // namespace vorlux
