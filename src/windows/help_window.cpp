/*
 * Reuses one window for three layouts: a document, the about picture or the sample picture. Each
 * goes through layOut, which sets the size and decides which children are visible; the document is
 * loaded or the button moved only afterwards. The about picture is painted in every layout, and
 * the visible children cover what they lie over.
 */
#include "windows/help_window.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>

#include "rtf/rtf_limits.h"
#include "rtf/rtf_reader.h"
#include "windows/twips.h"

namespace vorlux {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  resize(450, 240);  // the about picture's size

  documentArea_ = new QTextBrowser(this);
  documentArea_->setGeometry(0, 0, 100, 50);
  documentArea_->setReadOnly(true);
  documentArea_->setOpenLinks(false);

  samplePicture_ = new QLabel(this);
  samplePicture_->setGeometry(0, 0, 720, 500);
  samplePicture_->setPixmap(QPixmap(QStringLiteral(":/sample.jpg")));
  samplePicture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  QFont bold = okButton_->font();
  bold.setBold(true);
  okButton_->setFont(bold);
  okButton_->resize(61, 23);
  // OK hides the window; its contents stay for the next choice.
  connect(okButton_, &QPushButton::clicked, this, &QWidget::hide);
}

void HelpWindow::showDocument(const QString& path) {
  layOut(11100, 8580, true, false);
  loadDocument(path);
}

void HelpWindow::showAbout() {
  layOut(6810, 3720, false, false);
  // Must follow layOut, which puts the button in the lower right corner.
  okButton_->move(12, 212);
}

void HelpWindow::showSample() { layOut(10800, 7995, false, true); }

void HelpWindow::layOut(int widthTwips, int heightTwips, bool document, bool sample) {
  samplePicture_->setVisible(sample);
  resize(twips::toPixels(widthTwips), twips::toPixels(heightTwips));
  // width() and height() already give the new size here. 66 is the button's width of 61 plus a
  // margin of 5, and 28 its height of 23 plus 5.
  okButton_->move(width() - 66, height() - 28);
  documentArea_->setVisible(document);
  if (document) documentArea_->resize(width(), height() - 33);
}

void HelpWindow::loadDocument(const QString& path) {
  // A new document every time: nothing of the previous one can remain.
  auto* document = new QTextDocument(documentArea_);
  QFile file(path);
  bool shown = false;
  if (file.open(QIODevice::ReadOnly) && file.size() <= rtf::limits::kMaxInputBytes) {
    // Asking for at most one byte past the limit keeps the memory bounded even if the file grows
    // after the size check.
    const QByteArray bytes = file.read(rtf::limits::kMaxInputBytes + 1);
    shown = file.error() == QFileDevice::NoError && rtf::read(bytes, *document).readable();
  }
  if (!shown) {
    // Drops whatever a failed read may already have put in.
    document->clear();
    document->setPlainText(
        QStringLiteral("Dokument %1 nelze načíst.").arg(QFileInfo(path).fileName()));
  }
  documentArea_->setDocument(document);  // the previous document, a child of the area, goes
}

void HelpWindow::paintEvent(QPaintEvent*) {
  // Loaded at the first paint and kept for all later ones.
  static const QPixmap about(QStringLiteral(":/about.jpg"));
  QPainter painter(this);
  painter.drawPixmap(0, 0, about);  // unscaled, at the top-left
}

}  // namespace vorlux
