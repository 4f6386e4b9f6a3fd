/*
 * Builds the main window's controls and menus at fixed pixel positions and wires the usable ones
 * to the window's handlers. The constructor sets the order: the client widget comes first because
 * the frames and views are its children, and connections come after the controls and menus, so the
 * starting check marks and values reach no handler. It then fits the window to its design size and
 * runs Form_Load. Later resize and close events lead to Form_Resize and Form_Unload, with
 * busyDepth_ and unloaded_ deciding whether they may run.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>

#include "ffrm.h"
#include "help_window/hfrm.h"
#include "imaging/view/imaging_view.h"
#include "menu_state.h"
#include "user_dialogs.h"

namespace {

constexpr uint32_t kLabelGrey = 0x00808080;
constexpr uint32_t kBlack = 0x00000000;

// Red sits in the lowest byte, the reverse of QRgb. The starting back colour 0x00600000 therefore
// gives red 0, green 0, blue 96, a dark blue.
QColor fromBbggrr(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Starts from the widget's current palette so that roles set earlier survive. setColor without a
// colour group covers the active, inactive and disabled groups alike, so a label keeps its black
// text even while its frame is disabled.
void setColour(QWidget* widget, QPalette::ColorRole role, uint32_t bbggrr) {
  QPalette palette = widget->palette();
  palette.setColor(role, fromBbggrr(bbggrr));
  widget->setPalette(palette);
}

// The positions are fixed in pixels and were made for a compact dialog font;
// a condensed 10-pixel face keeps every caption inside its control.
QFont designFont() {
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  // Pixels rather than points: a point size would grow with the screen's resolution setting while
  // the fixed boxes would not.
  font.setPixelSize(10);
  return font;
}

QLabel* makeLabel(QWidget* frame, const QRect& geometry, const QString& text,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, frame);
  label->setGeometry(geometry);
  label->setAlignment(alignment);
  // A plain QLabel paints no background of its own, so without this the grey Window colour would
  // not show.
  label->setAutoFillBackground(true);
  setColour(label, QPalette::Window, kLabelGrey);
  setColour(label, QPalette::WindowText, kBlack);
  return label;
}

QGroupBox* makeFrame(QWidget* parent, const QRect& geometry) {
  auto* frame = new QGroupBox(parent);
  frame->setGeometry(geometry);
  // The window's back colour must not show through the strip: frames keep
  // the platform's own surface colour.
  frame->setAutoFillBackground(true);
  QPalette palette = frame->palette();
  // Child widgets inherit palette roles they have not set themselves. Setting Window here cuts the
  // frame off from the colour that applyBackColor gives to client_.
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
  frame->setPalette(palette);
  return frame;
}

QScrollBar* makeQualityBar(QWidget* frame, const QRect& geometry) {
  auto* bar = new QScrollBar(Qt::Horizontal, frame);
  bar->setGeometry(geometry);
  bar->setRange(1, 255);
  bar->setSingleStep(1);
  bar->setPageStep(10);
  bar->setValue(1);
  // Each change recompresses the picture: only the end of a drag counts.
  bar->setTracking(false);
  // Scroll bars take no keyboard focus by default; without this the two bars could not be reached
  // with Tab, although buildControls puts them in the tab order.
  bar->setFocusPolicy(Qt::StrongFocus);
  return bar;
}

QAction* addItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(caption);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  return action;
}

}  // namespace

FFRm::FFRm(UserDialogs& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs) {
  setWindowTitle(QStringLiteral(" Vorlux - Optimalizace JPG a vUZE"));
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  client_->setFont(designFont());
  setCentralWidget(client_);
  buildControls();
  buildMenus();
  connectHandlers();
  applyBackColor();

  // Size the window so that the client area below the menu bar has its design size.
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  // The size hint only estimates the menu bar's final height, so the real client area is measured
  // and the difference added to the window. If the client comes out 520 high, missing is 6 and the
  // window grows by 6; a negative difference shrinks it. activate() makes the layout current while
  // the window is still hidden. Three passes bound the loop should the layout refuse the exact
  // size.
  for (int attempt = 0; attempt < 3; ++attempt) {
    layout()->activate();
    const int missing = kClientHeight - client_->height();
    const int missingWidth = kClientWidth - client_->width();
    if (missing == 0 && missingWidth == 0) break;
    resize(width() + missingWidth, height() + missing);
  }

  Form_Load();
}

// The help window is deleted explicitly, which does nothing while the pointer is still null. The
// controls need no such step, since Qt deletes them with their parents.
FFRm::~FFRm() { delete helpWindow_; }

void FFRm::buildControls() {
  // Settings frame.
  Frame1[0] = makeFrame(client_, {0, 0, 425, 90});
  // Disabling the frame also disables the controls created in it below. Enabling it again brings
  // back those that were not disabled on their own.
  Frame1[0]->setEnabled(false);
  Label2[0] = makeLabel(Frame1[0], {6, 12, 70, 15}, QStringLiteral("Chrominance"));
  Label1[0] = makeLabel(Frame1[0], {106, 12, 50, 15}, QStringLiteral("35"),
                        Qt::AlignRight | Qt::AlignVCenter);
  HScroll1[0] = makeQualityBar(Frame1[0], {6, 28, 150, 14});
  Label2[1] = makeLabel(Frame1[0], {6, 54, 70, 15}, QStringLiteral("Luminance"));
  Label1[1] = makeLabel(Frame1[0], {106, 54, 50, 15}, QStringLiteral("25"),
                        Qt::AlignRight | Qt::AlignVCenter);
  HScroll1[1] = makeQualityBar(Frame1[0], {6, 70, 150, 14});
  Label2[2] = makeLabel(Frame1[0], {170, 12, 144, 15}, QStringLiteral("Zdrojový obraz"));
  Label1[2] = makeLabel(Frame1[0], {170, 27, 144, 15}, QStringLiteral("0"));
  Label1[4] = makeLabel(Frame1[0], {170, 42, 144, 15}, QString());
  Label2[3] = makeLabel(Frame1[0], {170, 54, 144, 15}, QStringLiteral("Zakomprimovaný obraz"));
  Label1[3] = makeLabel(Frame1[0], {170, 68, 144, 15}, QStringLiteral("0"));
  Check1 = new QCheckBox(QStringLiteral("Škála šedé"), Frame1[0]);
  Check1->setGeometry(316, 11, 106, 15);
  const char* const subsampling[] = {"1 : 1 : 1", "2 : 1 : 1 horizontal", "4 : 1 : 1 hor.+vert.",
                                     "2 : 1 : 1 vertikal"};
  // Tops fall at 27, 42, 57 and 72, so the last button ends at 87, inside the 90-pixel frame.
  // Radio buttons exclude one another per parent, which keeps this group independent of Option2 in
  // its own frame.
  for (int i = 0; i < 4; ++i) {
    Option1[i] = new QRadioButton(QString::fromUtf8(subsampling[i]), Frame1[0]);
    Option1[i]->setGeometry(316, 27 + 15 * i, 106, 15);
  }
  Option1[2]->setChecked(true);

  // Filler frame; its label never shows anything.
  Frame1[1] = makeFrame(client_, {425, 0, 20, 90});
  // The label starts at x 170 in a frame 20 pixels wide, so it is clipped away entirely.
  Label1[5] = makeLabel(Frame1[1], {170, 42, 114, 15}, QString());

  // vUZE frame: present, never usable.
  Frame1[2] = makeFrame(client_, {445, 0, 285, 90});
  Frame1[2]->setEnabled(false);
  Option2[0] = new QRadioButton(QStringLiteral("Komprimace JPG"), Frame1[2]);
  Option2[0]->setGeometry(6, 12, 120, 15);
  Option2[0]->setChecked(true);
  Option2[1] = new QRadioButton(QStringLiteral("Komprimace vUZE"), Frame1[2]);
  Option2[1]->setGeometry(6, 27, 120, 15);
  Check2 = new QCheckBox(QStringLiteral("Heslovat soubory *.vUZE"), Frame1[2]);
  Check2->setGeometry(8, 58, 140, 15);
  for (QWidget* inert : {static_cast<QWidget*>(Option2[0]), static_cast<QWidget*>(Option2[1]),
                         static_cast<QWidget*>(Check2)}) {
    // Each control is disabled in its own right, so enabling the frame alone would not make it
    // usable.
    inert->setEnabled(false);
    setColour(inert, QPalette::WindowText, kLabelGrey);
    setColour(inert, QPalette::ButtonText, kLabelGrey);
  }
  Label2[4] =
      makeLabel(Frame1[2], {160, 34, 100, 15}, QStringLiteral("Heslo pro *.vUZE"), Qt::AlignCenter);
  setColour(Label2[4], QPalette::WindowText, kLabelGrey);
  Text1 = new QLineEdit(Frame1[2]);
  Text1->setGeometry(150, 54, 120, 20);
  QFont textFont = designFont();
  textFont.setPixelSize(11);
  textFont.setBold(true);
  Text1->setFont(textFont);
  Text1->setEnabled(false);

  // The two views; the layout sizes them, their top stays at 95.
  const QString tips[] = {
      QStringLiteral("Pokud pohybujete posuvem tohoto obrazu, kontrolní obraz se též nastaví "
                     "stejně."),
      QStringLiteral("Pokud pohybujete posuvem tohoto obrazu, neovlivňuje se posuv originálu.")};
  for (int i = 0; i < 2; ++i) {
    XObr[i] = new ImagingView(client_);
    XObr[i]->setGeometry(i == 0 ? 5 : 300, 95, 192, 192);
    XObr[i]->setToolTip(tips[i]);
    // A child hidden explicitly stays hidden when the window is shown; it needs its own show()
    // call.
    XObr[i]->hide();
  }

  // Keyboard order of the focusable controls, as designed.
  QWidget* order[] = {XObr[0],    XObr[1],    HScroll1[0], HScroll1[1], Check1,
                      Option1[0], Option1[1], Option1[2],  Option1[3],  Option2[0],
                      Option2[1], Check2,     Text1};
  // setTabOrder links one pair at a time, so the chain has to be built front to back, after all
  // the controls exist.
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void FFRm::buildMenus() {
  QMenuBar* bar = menuBar();

  QMenu* file = bar->addMenu(QStringLiteral("Soubor"));
  ZZA[0] = file->menuAction();
  ZZB[0] = addItem(file, QStringLiteral("Otevřit ..."), QKeySequence(Qt::CTRL | Qt::Key_O));
  ZZB[1] = addItem(file, QStringLiteral("Uložit jako ..."), QKeySequence(Qt::CTRL | Qt::Key_S));
  ZZB[2] = addItem(file, QStringLiteral("Konec"), QKeySequence(Qt::CTRL | Qt::Key_X));
  ZZB[1]->setEnabled(false);

  QMenu* edit = bar->addMenu(QStringLiteral("Editace"));
  ZZA[1] = edit->menuAction();
  ZZC[0] = addItem(edit, QStringLiteral("Nová velikost dle X"), QKeySequence(Qt::Key_F5));
  ZZC[1] = addItem(edit, QStringLiteral("Nová velikost dle Y"), QKeySequence(Qt::Key_F6));
  ZZC[2] = addItem(edit, QStringLiteral("Nová velikost dle X a Y"), QKeySequence(Qt::Key_F7));
  ZZC[3] = addItem(edit, QStringLiteral("Obnovit"), QKeySequence(Qt::CTRL | Qt::Key_Z));

  QMenu* zoom = bar->addMenu(QStringLiteral("Zvětšení"));
  ZZA[2] = zoom->menuAction();
  ZZD[0] = addItem(zoom, QStringLiteral("100 %"), QKeySequence(Qt::Key_F1));
  ZZD[1] = addItem(zoom, QStringLiteral("200 %"), QKeySequence(Qt::Key_F2));
  ZZD[2] = addItem(zoom, QStringLiteral("400 %"), QKeySequence(Qt::Key_F3));

  QMenu* colour = bar->addMenu(QStringLiteral("Barva pozadí"));
  ZZA[3] = colour->menuAction();
  const char* const colours[] = {"Bílá", "Černá", "Tmavě šedá", "Tmavě modrá", "Tmavě zelená"};
  for (int i = 0; i < 5; ++i) {
    ZZF[i] = addItem(colour, QString::fromUtf8(colours[i]));
    // No QActionGroup ties these items together, so Qt does not clear the old check mark when
    // another colour is picked; that is left to the handler's side.
    ZZF[i]->setCheckable(true);
  }
  // Index 3 is the dark blue that backColor_ starts with; change the two together.
  ZZF[3]->setChecked(true);

  ZZA[4] = bar->addAction(QStringLiteral("Prohlížečka heslovaných vUZE"));
  ZZA[4]->setEnabled(false);

  QMenu* help = bar->addMenu(QStringLiteral("Nápověda"));
  ZZA[5] = help->menuAction();
  ZZE[0] = addItem(help, QStringLiteral("Návod"));
  ZZE[1] = addItem(help, QStringLiteral("O programu"));
  QMenu* family = help->addMenu(QStringLiteral("Programy Tessaly"));
  ZZE[2] = family->menuAction();
  ZZG[0] = addItem(family, QStringLiteral("Text"));
  ZZG[1] = addItem(family, QStringLiteral("Ukázka k programu Quendor"));

  // Called once the bar is complete, so that the shortcuts of all the menus above are already in
  // place.
  gateMenuShortcuts(bar);
  setMenuEnabled(ZZA[1], false);
  setMenuEnabled(ZZA[2], false);
}

void FFRm::connectHandlers() {
  // The lambda outlives the loop, so it copies the handler and index. triggered fires on a user's
  // choice but not on setChecked(), so code can move the colour check marks without running
  // ZZF_Click.
  auto connectItems = [this](auto& items, void (FFRm::*handler)(int)) {
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      connect(items[i], &QAction::triggered, this, [this, handler, i] { (this->*handler)(i); });
    }
  };
  connectItems(ZZB, &FFRm::ZZB_Click);
  connectItems(ZZC, &FFRm::ZZC_Click);
  connectItems(ZZD, &FFRm::ZZD_Click);
  connectItems(ZZF, &FFRm::ZZF_Click);
  connectItems(ZZE, &FFRm::ZZE_Click);
  connectItems(ZZG, &FFRm::ZZG_Click);

  for (int i = 0; i < 2; ++i) {
    // valueChanged also fires when code sets a different value, so such a change runs the handler
    // just as a finished drag does.
    connect(HScroll1[i], &QScrollBar::valueChanged, this, [this, i] { HScroll1_Change(i); });
    connect(XObr[i], &ImagingView::Scroll, this, [this, i] { XObr_Scroll(i); });
  }
  connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
  for (int i = 0; i < 4; ++i) {
    connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // A switch toggles two buttons, the one going off and the one coming on. Going from 2 to 0
      // thus calls Option1_Click once, with 0.
      if (on) Option1_Click(i);
    });
  }
}

int FFRm::ScaleWidth() const { return client_->width(); }
int FFRm::ScaleHeight() const { return client_->height(); }

uint32_t FFRm::BackColor() const { return backColor_; }

void FFRm::SetBackColor(uint32_t bbggrr) {
  backColor_ = bbggrr;
  applyBackColor();
}

void FFRm::applyBackColor() {
  client_->setAutoFillBackground(true);
  setColour(client_, QPalette::Window, backColor_);
}

void FFRm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Once unloaded, a late resize must not start the layout again.
  if (!unloaded_) Form_Resize();
}

void FFRm::closeEvent(QCloseEvent* event) {
  if (busyDepth_ > 0) {
    // A command is part-way through; it closes the window once it is done.
    closePending_ = true;
    // Ignoring the event keeps the window open, and Form_Unload has not run, so the command still
    // finds its state intact.
    event->ignore();
    return;
  }
  if (!unloaded_) {
    // Set before the call so that a resize or second close arriving during Form_Unload cannot
    // start it again or run Form_Resize. A later close is simply accepted.
    unloaded_ = true;
    Form_Unload();
  }
  event->accept();
}
