/*
 * Builds the window's children once and paints the about picture beneath them; showHelpEntry
 * decides later which of them are visible. loadDocument parses a file into a fresh QTextDocument
 * and installs either that or a one-line message, so a failed load does not leave the earlier text
 * on view. The button only hides the window, which keeps it ready for the next entry.
 */
#include "hfrm.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>

#include "rtf/rtf_limits.h"
#include "rtf/rtf_reader.h"

HFrm::HFrm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  resize(450, 240);  // the about picture's size

  RText = new QTextBrowser(this);
  RText->setGeometry(0, 0, 100, 50);
  RText->setReadOnly(true);
  RText->setOpenLinks(false);

  Image1 = new QLabel(this);
  Image1->setGeometry(0, 0, 720, 500);
  Image1->setPixmap(QPixmap(QStringLiteral(":/sample.jpg")));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  Command1 = new QPushButton(QStringLiteral("OK"), this);
  QFont bold = Command1->font();
  bold.setBold(true);
  Command1->setFont(bold);
  Command1->resize(61, 23);
  connect(Command1, &QPushButton::clicked, this, &HFrm::Command1_Click);
}

void HFrm::Command1_Click() { hide(); }

void HFrm::loadDocument(const QString& path) {
  // A new document every time: nothing of the previous one can remain.
  auto* document = new QTextDocument(RText);
  QFile file(path);
  bool shown = false;
  if (file.open(QIODevice::ReadOnly) && file.size() <= Rtf::Limits::kMaxInputBytes) {
    // Asking for one byte over the limit makes a file that grew after the size check come out too
    // long, not quietly cut at the limit.
    const QByteArray bytes = file.read(Rtf::Limits::kMaxInputBytes + 1);
    shown = file.error() == QFileDevice::NoError && Rtf::read(bytes, *document).readable();
  }
  if (!shown) {
    // Rtf::read works directly on this document, so whatever a failed read put there is dropped
    // before the message goes in.
    document->clear();
    document->setPlainText(
        QStringLiteral("Dokument %1 nelze načíst.").arg(QFileInfo(path).fileName()));
  }
  RText->setDocument(document);  // the previous document, a child of RText, goes
}

void HFrm::paintEvent(QPaintEvent*) {
  // Loaded at the first paint, because a QPixmap needs the application object to exist.
  static const QPixmap about(QStringLiteral(":/about.jpg"));
  QPainter painter(this);
  painter.drawPixmap(0, 0, about);  // unscaled, at the top-left
}
