/*
 * Menu clicks pick one of four entries, and showHelpEntry arranges a single shared HFrm for it:
 * size, visible children, button position and document. The window is created on the first request
 * and reused afterwards, so each call has to set again what another entry may have changed. Sizing
 * comes before the button, the document area and the centring, because these are computed from the
 * resulting size.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include "help_window/hfrm.h"
#include "main_window/ffrm.h"
#include "paths/data_files.h"
#include "startup/app_state.h"
#include "startup/twips.h"

namespace {

struct HelpLayout {
  int widthTwips;
  int heightTwips;
  bool document;  // shows RText
  bool sample;    // shows Image1
  const char* file;
};

}  // namespace

void FFRm::ZZE_Click(int index) {
  if (index == 0) showHelpEntry(HelpEntry::Usage);
  if (index == 1) showHelpEntry(HelpEntry::About);
  // index 2 only opens the "Programy Tessaly" sub-menu
}

void FFRm::ZZG_Click(int index) {
  if (index == 0) showHelpEntry(HelpEntry::FamilyText);
  if (index == 1) showHelpEntry(HelpEntry::Sample);
}

void FFRm::showHelpEntry(HelpEntry entry) {
  static const HelpLayout usage{11100, 8580, true, false, "Vorlux.rtf"};
  static const HelpLayout about{6810, 3720, false, false, nullptr};
  static const HelpLayout family{11100, 8580, true, false, "TessalySw.rtf"};
  static const HelpLayout sample{10800, 7995, false, true, nullptr};
  const HelpLayout& layout = entry == HelpEntry::Usage        ? usage
                             : entry == HelpEntry::About      ? about
                             : entry == HelpEntry::FamilyText ? family
                                                              : sample;
  if (!helpWindow_) {
    // A top-level window of its own, with no owner; it goes when this window does.
    helpWindow_ = new HFrm(nullptr);
    // With no parent to delete it, the window depends on this connection. The QPointer turns null
    // if the window has already gone, and deleting null does nothing.
    connect(this, &QObject::destroyed, [w = QPointer<HFrm>(helpWindow_)] { delete w.data(); });
  }
  HFrm& h = *helpWindow_;
  h.Image1->setVisible(layout.sample);
  h.resize(Twips::toPixels(layout.widthTwips), h.height());
  h.resize(h.width(), Twips::toPixels(layout.heightTwips));
  if (entry == HelpEntry::About) {
    h.Command1->move(12, 212);
  } else {
    // The 61 x 23 button ends 5 pixels from the right edge (66 - 61) and, after the next line, 5
    // from the bottom (28 - 23).
    h.Command1->move(h.ScaleWidth() - 66, h.Command1->y());
    h.Command1->move(h.Command1->x(), h.ScaleHeight() - 28);
  }
  h.RText->setVisible(layout.document);
  if (layout.document) {
    // The area stops 33 pixels above the bottom, which leaves a 5-pixel gap over the button's top
    // edge at 28.
    h.RText->resize(h.ScaleWidth(), h.ScaleHeight() - 33);
    // Beside the program in a build tree, under share/vorlux once installed.
    const QString name = QLatin1String(layout.file);
    const QString found = vorlux::dataFilePath(name, Startup::AppFolder);
    // When the lookup gives no path, the one in AppFolder is passed on regardless, so loadDocument
    // has a file name for its message.
    h.loadDocument(found.isEmpty() ? Startup::AppFolder + name : found);
  }
  const QRect outer = h.frameGeometry();
  // Centring works in twips, so the frame's pixel size is converted going in and the position
  // converted back for move.
  const int32_t left =
      Twips::centredPosition(Startup::WorkArea[Startup::Left], Startup::WorkArea[Startup::Width],
                             outer.width() * double(Twips::kPerPixel));
  const int32_t top =
      Twips::centredPosition(Startup::WorkArea[Startup::Top], Startup::WorkArea[Startup::Height],
                             outer.height() * double(Twips::kPerPixel));
  h.move(Twips::toPixels(left), Twips::toPixels(top));
  h.show();
  h.raise();
}
