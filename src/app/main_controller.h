#pragma once
#include <QObject>
#include <QString>
#include <memory>

#include "app/file_commands.h"
#include "app/job_runner.h"
#include "app/magnification_command.h"
#include "app/preview_pipeline.h"
#include "app/resize_command.h"
#include "app/session.h"
#include "app/status_check.h"
#include "app/workspace.h"

namespace vorlux {

class MainView;
class PictureWork;
class UserDialogs;

// The application logic behind the main window: the session and the commands.
// The window forwards its menus and controls here and shows what it is told
// through MainView.
class MainController {
 public:
  // `work` may be null: the imaging core does the work then; `executor`
  // null: the jobs run on Qt's shared thread pool.
  MainController(MainView& view, UserDialogs& dialogs, QString appFolder,
                 std::shared_ptr<PictureWork> work = nullptr,
                 std::shared_ptr<JobExecutor> executor = nullptr);
  ~MainController();

  Session& session() { return session_; }
  const Session& session() const { return session_; }
  PreviewPipeline& preview() { return preview_; }
  // A picture job or a compression runs (the quality figures may follow).
  bool isBusy() const { return pictureJobs_.isRunning() || preview_.isRunning(); }
  // No picture job, no preview job and no save runs.
  bool isIdle() const {
    return !pictureJobs_.isRunning() && preview_.isIdle() && !saveJobs_.isRunning();
  }
  StatusCheck& statusCheck() { return check_; }
  FileCommands& files() { return files_; }
  ResizeCommand& resizing() { return resizing_; }
  MagnificationCommand& magnification() { return magnification_; }

  // The settings frame.
  void setChrominanceFactor(int factor);
  void setLuminanceFactor(int factor);
  void setGrayscale(bool gray);
  void setSubsampling(vorlux::Subsampling mode);

  // The window's size changed: the preview is recompressed.
  void windowResized();
  // The window closes: picture jobs end unheard and the views let their
  // pictures go; saves go on to their end and tell their failures.
  void unload();

 private:
  void factorsChanged();

  MainView& view_;
  std::shared_ptr<PictureWork> work_;
  Session session_;
  StatusCheck check_;
  JobRunner pictureJobs_;
  JobRunner saveJobs_;
  PreviewPipeline preview_;
  Workspace workspace_;
  FileCommands files_;
  ResizeCommand resizing_;
  MagnificationCommand magnification_;
};

}  // namespace vorlux
