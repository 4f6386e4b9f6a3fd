/*
 * Builds the session, job runners, preview and commands that stand behind the window, and turns
 * changes of the settings controls into new previews. A setter stores its value in the session
 * first and then calls refresh(), which copies the settings for its job. While a picture job runs,
 * refresh() returns at once, and the stored value is picked up by the refresh that follows the
 * job's success.
 */
#include "app/main_controller.h"

#include <utility>

#include "app/main_view.h"
#include "app/picture_work.h"
#include "app/size_texts.h"

namespace vorlux {

// Members initialise in the header's declaration order: workspace_ refers to those above it, and
// the commands refer to workspace_. The reset lambda is made before workspace_ and reads it only
// when called.
MainController::MainController(MainView& view, UserDialogs& dialogs, QString appFolder,
                               std::shared_ptr<PictureWork> work,
                               std::shared_ptr<JobExecutor> executor)
    : view_(view),
      work_(work ? std::move(work) : std::shared_ptr<PictureWork>(makeCorePictureWork())),
      session_(std::move(appFolder)),
      check_(dialogs, [this] { resetToEmpty(workspace_); }),
      pictureJobs_(executor ? executor : makeThreadPoolExecutor()),
      saveJobs_(executor ? executor : makeThreadPoolExecutor()),
      preview_(session_, view_, work_, check_, executor ? executor : makeThreadPoolExecutor(),
               pictureJobs_),
      workspace_{session_, view_, dialogs, work_, check_, preview_, pictureJobs_, saveJobs_},
      files_(workspace_),
      resizing_(workspace_),
      magnification_(workspace_) {}

MainController::~MainController() = default;

void MainController::setChrominanceFactor(int factor) {
  session_.settings.chrominanceFactor = factor;
  factorsChanged();
}

void MainController::setLuminanceFactor(int factor) {
  session_.settings.luminanceFactor = factor;
  factorsChanged();
}

void MainController::factorsChanged() {
  // Both value texts are rewritten whichever bar moved.
  view_.setFactorTexts(size_text::number(session_.settings.chrominanceFactor),
                       size_text::number(session_.settings.luminanceFactor));
  preview_.refresh();
}

void MainController::setGrayscale(bool gray) {
  session_.settings.grayscale = gray;
  preview_.refresh();
}

void MainController::setSubsampling(vorlux::Subsampling mode) {
  session_.settings.subsampling = mode;
  preview_.refresh();
}

void MainController::windowResized() { preview_.refresh(); }

void MainController::unload() {
  // Cancelling comes first, so that no late result can put a picture back.
  pictureJobs_.cancel();
  preview_.cancel();
  session_.setSource(nullptr);
  view_.showSourcePicture(nullptr);
  view_.showPreview(nullptr, QString());
}

}  // namespace vorlux
