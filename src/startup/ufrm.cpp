#include "ufrm.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>

UFrm::UFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      picture_(QStringLiteral(":/startup.jpg")) {
  setWindowTitle(QCoreApplication::applicationName());
  setFixedSize(kClientWidth, kClientHeight);
  // The picture covers the whole client area; nothing needs erasing beneath it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Dismissing this window before the main window is shown must not end the program.
  setAttribute(Qt::WA_QuitOnClose, false);

  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setGeometry(597, 507, 103, 23);
  QFont font = Command1->font();
  font.setPointSize(12);
  font.setBold(true);
  Command1->setFont(font);
  Command1->setDefault(true);
  Command1->setFocus();
  connect(Command1, &QPushButton::clicked, this, &UFrm::Command1_Click);
}

void UFrm::Command1_Click() { hide(); }

void UFrm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (picture_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.drawPixmap(0, 0, picture_);
}
