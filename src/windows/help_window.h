#pragma once
#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace vorlux {

// The help and about window: frameless, white, the about picture as its
// background, a document area, the sample picture and an OK button. Each
// show... call lays it out anew; the caller places and shows it.
class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // An RTF document, read from disk every time; a short Czech line naming the
  // file when it cannot be read.
  void showDocument(const QString& path);
  void showAbout();
  void showSample();

  QTextBrowser* documentArea() const { return documentArea_; }
  QLabel* samplePicture() const { return samplePicture_; }
  QPushButton* okButton() const { return okButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Window size in twips; the OK button goes to the lower right corner.
  void layOut(int widthTwips, int heightTwips, bool document, bool sample);
  void loadDocument(const QString& path);

  QTextBrowser* documentArea_ = nullptr;
  QLabel* samplePicture_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace vorlux
