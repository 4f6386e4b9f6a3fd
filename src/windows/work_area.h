#pragma once
#include <cstdint>

class QWidget;

namespace vorlux {

// The desktop work area (the screen less task bars), in twips.
struct WorkArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Moves a top-level window so that its outer size (frame and title bar
// included, as far as they are known) is centred in the work area.
void centreInWorkArea(QWidget& window, const WorkArea& area);
// Centres now and once more when the window manager has told its frame, so
// the real outer size counts.
void centreInWorkAreaWhenFramed(QWidget& window, const WorkArea& area);

}  // namespace vorlux
