/*
 * Sends the factor straight to the view, Percent200 as 2, then refreshes the preview and places
 * both views again.
 */
#include "app/magnification_command.h"

#include "app/main_view.h"
#include "app/preview_pipeline.h"
#include "app/session.h"
#include "app/workspace.h"

namespace vorlux {

void MagnificationCommand::zoom(Magnification magnification) {
  if (!ws_.session.hasPicture()) return;
  ws_.view.setMagnification(static_cast<int>(magnification));
  ws_.preview.refresh();
  ws_.view.layoutViews();
}

}  // namespace vorlux
