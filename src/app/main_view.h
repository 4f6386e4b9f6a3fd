#pragma once
#include <QString>

#include "app/picture.h"

namespace vorlux {

// What the application logic needs from the main window. The window
// implements it; tests may too.
class MainView {
 public:
  virtual ~MainView() = default;

  virtual void showSourcePicture(Picture picture) = 0;
  // The preview and its byte count change together; the count's tooltip
  // (the quality figures) is cleared until setQualityText brings the new one.
  virtual void showPreview(Picture picture, const QString& compressedSizeText) = 0;
  virtual void setQualityText(const QString& text) = 0;
  virtual void setSourceSizeText(const QString& text) = 0;
  virtual void setFileSizeText(const QString& text) = 0;
  virtual void setFactorTexts(const QString& chrominance, const QString& luminance) = 0;
  virtual void setCaption(const QString& caption) = 0;
  virtual void setPicturesVisible(bool visible) = 0;
  // Save As, Edit, Magnification and the settings frame.
  virtual void setPictureCommandsEnabled(bool enabled) = 0;
  // Both views, 1, 2 or 4.
  virtual void setMagnification(int factor) = 0;
  // Places both views and brings the preview's scroll position to the source's.
  virtual void layoutViews() = 0;
  virtual void setBusyPointer(bool busy) = 0;
};

}  // namespace vorlux
