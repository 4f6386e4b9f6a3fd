#include "windows/startup_window.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>

namespace vorlux {

StartupWindow::StartupWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      picture_(QStringLiteral(":/startup.jpg")) {
  setWindowTitle(QCoreApplication::applicationName());
  setFixedSize(kClientWidth, kClientHeight);
  // The picture covers the whole client area; nothing needs erasing beneath it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Dismissing this window before the main window is shown must not end the program.
  setAttribute(Qt::WA_QuitOnClose, false);

  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setGeometry(597, 507, 103, 23);
  QFont font = okButton_->font();
  font.setPointSize(12);
  font.setBold(true);
  okButton_->setFont(font);
  okButton_->setDefault(true);
  okButton_->setFocus();
  // OK hides the window, which ends its modal display.
  connect(okButton_, &QPushButton::clicked, this, &QWidget::hide);
}

void StartupWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (picture_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.drawPixmap(0, 0, picture_);
}

}  // namespace vorlux
