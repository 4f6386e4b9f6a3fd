#pragma once
#include <QDialog>
#include <QPixmap>

class QPushButton;

namespace vorlux {

// The start-up window: the stored start-up picture with one OK button.
class StartupWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 732;
  static constexpr int kClientHeight = 545;

  explicit StartupWindow(QWidget* parent = nullptr);
  QPushButton* okButton() const { return okButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
  QPushButton* okButton_ = nullptr;
};

}  // namespace vorlux
