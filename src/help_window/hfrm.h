#pragma once
#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

// The help and about window: frameless, white, the about picture as its
// background, a document area, the sample picture and an OK button.
class HFrm : public QWidget {
  Q_OBJECT
 public:
  explicit HFrm(QWidget* parent = nullptr);

  QTextBrowser* RText = nullptr;  // read-only document area
  QLabel* Image1 = nullptr;       // the sample picture, unscaled
  QPushButton* Command1 = nullptr;

  void Command1_Click();  // hides the window
  // Loads an RTF file into RText; a short Czech line naming the file when it
  // cannot be read.
  void loadDocument(const QString& path);

  int ScaleWidth() const { return width(); }
  int ScaleHeight() const { return height(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};
