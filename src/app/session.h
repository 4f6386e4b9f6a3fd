#pragma once
#include <QString>

#include "app/picture.h"
#include "imaging/colour/colour_profile.h"
#include "imaging/jpeg/jpeg_encoder.h"

namespace vorlux {

enum class SessionState { Empty, Loaded };

// Paths of one session; "" means none.
struct SessionPaths {
  QString source;      // the picture file shown on the left
  QString openDialog;  // where the Open dialog starts
  QString save;        // the last Save As target
  QString saveDialog;  // where the Save As dialog starts
};

// The one owner of the window's working state: the program folder, the paths,
// the compression settings, the source picture and whether it is loaded.
class Session {
 public:
  // `appFolder` ends with one "/"; both dialogs start there.
  explicit Session(QString appFolder);

  const QString& appFolder() const { return appFolder_; }

  SessionPaths paths;
  vorlux::JpegSettings settings;

  SessionState state() const { return state_; }
  bool isLoaded() const { return state_ == SessionState::Loaded; }
  void setState(SessionState state) { state_ = state; }

  // The picture the commands work on (after any resample); null when none.
  const Picture& source() const { return source_; }
  // The source file's colour profile, kept through resampling: the saved JPEG
  // carries it. Null when the file has none.
  const vorlux::ColourProfile& colourProfile() const { return colourProfile_; }
  void setSource(Picture picture, vorlux::ColourProfile profile = {}) {
    source_ = std::move(picture);
    colourProfile_ = std::move(profile);
  }
  // A picture and the file it came from: what the preview, zoom and resize need.
  bool hasPicture() const { return source_ && !paths.source.isEmpty(); }

 private:
  QString appFolder_;
  SessionState state_ = SessionState::Empty;
  Picture source_;
  vorlux::ColourProfile colourProfile_;
};

}  // namespace vorlux
