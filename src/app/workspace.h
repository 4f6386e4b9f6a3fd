#pragma once

class QString;

namespace vorlux {

class MainView;
class PictureWork;
class PreviewPipeline;
class Session;
class StatusCheck;
class UserDialogs;

// What every command works with; owned by the controller.
struct Workspace {
  Session& session;
  MainView& view;
  UserDialogs& dialogs;
  PictureWork& work;
  StatusCheck& check;
  PreviewPipeline& preview;
};

// Back to the empty state: no picture, no stale sizes, no running preview.
// Paths, settings and the window colour stay.
void resetToEmpty(Workspace& workspace);
// Save As, Edit, Magnification and the settings frame follow the session state.
void updateCommandState(Workspace& workspace);
// "921654 b., 640 x 480" for the session's source picture.
QString sourceSizeText(const Workspace& workspace);

}  // namespace vorlux
