/*
 * Brings session and window back to the empty state together, and derives the command state and
 * the size text from the session.
 */
#include "app/workspace.h"

#include <QString>

#include "app/job_runner.h"
#include "app/main_view.h"
#include "app/preview_pipeline.h"
#include "app/session.h"
#include "app/size_texts.h"
#include "app/texts.h"

namespace vorlux {

void resetToEmpty(Workspace& ws) {
  ws.pictureJobs.cancel();
  ws.preview.cancel();
  // The defaulted arguments clear the colour profile and the coefficients along with the picture.
  ws.session.setSource(nullptr);
  ws.view.showSourcePicture(nullptr);
  ws.view.setSourceSizeText(QString());
  ws.view.setFileSizeText(QString());
  ws.view.showPreview(nullptr, QString());
  ws.view.setCaption(texts::windowTitle());
  ws.view.setPicturesVisible(false);
  // Set before updateCommandState, which reads isLoaded() and would otherwise leave the picture
  // commands enabled.
  ws.session.setState(SessionState::Empty);
  updateCommandState(ws);
  ws.view.setBusyPointer(false);
}

void updateCommandState(Workspace& ws) { ws.view.setPictureCommandsEnabled(ws.session.isLoaded()); }

QString sourceSizeText(const Workspace& ws) {
  const Picture& picture = ws.session.source();
  // With no picture there is no width or height to read, so the text is empty.
  if (!picture) return QString();
  const int64_t bytes = vorlux::Bitmap::byteSizeFor(picture->width(), picture->height());
  return size_text::source(bytes, picture->width(), picture->height());
}

}  // namespace vorlux
