#pragma once
#include <QDialog>
#include <QPixmap>

class QPushButton;

// The start-up window: the stored start-up picture with one OK button.
class UFrm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 732;
  static constexpr int kClientHeight = 545;

  explicit UFrm(QWidget* parent = nullptr);
  QPushButton* Command1 = nullptr;

  void Command1_Click();  // hides the window, ending its modal display

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};
