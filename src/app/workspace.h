#pragma once

#include <memory>

class QString;

namespace vorlux {

class JobRunner;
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
  std::shared_ptr<PictureWork> work;  // shared with the jobs that use it
  StatusCheck& check;
  PreviewPipeline& preview;
  // Open, restore and resample: the newest one wins, and its result replaces
  // the picture whole.
  JobRunner& pictureJobs;
  // Save As, one at a time: nothing else stops or supersedes a save.
  JobRunner& saveJobs;
};

// Back to the empty state: no picture, no stale sizes, no running job.
// Paths, settings and the window colour stay.
void resetToEmpty(Workspace& workspace);
// Save As, Edit, Magnification and the settings frame follow the session state.
void updateCommandState(Workspace& workspace);
// "921654 b., 640 x 480" for the session's source picture.
QString sourceSizeText(const Workspace& workspace);

}  // namespace vorlux
