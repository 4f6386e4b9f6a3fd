/*
 * Builds the main window in one pass: fixed-position controls, then the menu tree, then the signal
 * connections that hand user input to the controller. The `ui` struct is the shared state, filled
 * by buildControls() and buildMenus() and read by connectControls() and the layout methods, so the
 * builders have to run first. Connections are made late on purpose: values set while building
 * reach nobody, and the quality bars are then moved once more so that their start values travel
 * the same path as a user's change. Widgets belong to their Qt parents, so the pointers in `ui`
 * own nothing.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>

#include "app/background_colours.h"
#include "app/main_controller.h"
#include "view/picture_view.h"
#include "windows/bbggrr_colour.h"
#include "windows/help_window.h"
#include "windows/main_window.h"
#include "windows/menu_state.h"
#include "windows/subsampling_choices.h"

namespace vorlux {

namespace {

// Written as 0x00BBGGRR. Both colours have three equal channels, so they read the same in either
// byte order; a tinted one would not.
constexpr uint32_t kLabelGrey = 0x00808080;
constexpr uint32_t kBlack = 0x00000000;

// Edits a copy of the widget's current palette, so roles set by an earlier call survive:
// makeLabel() sets Window first and WindowText after it, and both hold.
void setColour(QWidget* widget, QPalette::ColorRole role, uint32_t bbggrr) {
  QPalette palette = widget->palette();
  palette.setColor(role, fromBbggrr(bbggrr));
  widget->setPalette(palette);
}

// The positions are fixed in pixels and were made for a compact dialog font;
// a condensed 10-pixel face keeps every caption inside its control.
QFont designFont() {
  // If the family is not installed, Qt substitutes another one. The size is in pixels rather than
  // points, so it stays in step with the pixel geometry whatever the screen's DPI.
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  font.setPixelSize(10);
  return font;
}

// `geometry` is relative to `frame`, which also owns the label. The fill has to be switched on,
// because a plain label leaves its Window colour unpainted.
QLabel* makeLabel(QWidget* frame, const QRect& geometry, const QString& text,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, frame);
  label->setGeometry(geometry);
  label->setAlignment(alignment);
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
  // A colour set explicitly counts as the frame's own, so a later palette change on the parent
  // does not replace it.
  QPalette palette = frame->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
  frame->setPalette(palette);
  return frame;
}

// The bar starts at its minimum of 1 with nothing connected; the constructor moves it to the real
// start value later. Values outside 1 to 255 are clamped by the range, so a factor of 0 can't come
// from here.
QScrollBar* makeQualityBar(QWidget* frame, const QRect& geometry) {
  auto* bar = new QScrollBar(Qt::Horizontal, frame);
  bar->setGeometry(geometry);
  bar->setRange(1, 255);
  bar->setSingleStep(1);
  bar->setPageStep(10);
  bar->setValue(1);
  // Each change recompresses the picture: only the end of a drag counts.
  bar->setTracking(false);
  // Scroll bars refuse keyboard focus by default; without this the arrow keys and the tab order
  // set in buildControls() would pass them by.
  bar->setFocusPolicy(Qt::StrongFocus);
  return bar;
}

QAction* addItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(caption);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  return action;
}

}  // namespace

// The order of the steps matters. The controller receives `*this` while the pointers in `ui` are
// still null, so its constructor must not call view methods that use them. Fitting the client area
// needs the finished menu bar, and the layout needs the fitted size.
MainWindow::MainWindow(UserDialogs& dialogs, MainWindowContext context, QWidget* parent)
    : QMainWindow(parent), context_(std::move(context)), backColour_(kStartBackgroundColour) {
  // Reads `context_`, since the parameter `context` has already been moved from.
  controller_ = std::make_unique<MainController>(*this, dialogs, context_.appFolder, context_.work,
                                                 context_.executor);
  setWindowTitle(QStringLiteral(" Vorlux - Optimalizace JPG a vUZE"));
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  client_->setFont(designFont());
  setCentralWidget(client_);
  // A picture file dropped anywhere on the window opens like File, Open.
  setAcceptDrops(true);
  buildControls();
  buildMenus();
  applyBackColour();
  fitClientArea();

  // The window is still hidden, and Qt delays a hidden window's resize event until it is shown, so
  // the layout is done by hand. For a client width of 732, layoutFrameStrip() makes the filler 732
  // - 710 = 22 wide and moves the vUZE frame to x = 447.
  layoutViews();
  layoutFrameStrip();
  connectControls();
  // The start values; each raises the bar's change, which writes both value texts.
  const vorlux::JpegSettings start;
  // A bar signals only a real change. It stands at 1 here, so a start factor of 1 would raise
  // nothing, and the text written in buildControls() would simply remain.
  ui.chrominanceBar->setValue(start.chrominanceFactor);
  ui.luminanceBar->setValue(start.luminanceFactor);
}

// In the destructor body the object is still a complete MainWindow, so calls the controller makes
// through MainView while shutting down still reach these overrides, and `helpWindow_` is still
// alive.
MainWindow::~MainWindow() {
  // The controller's jobs end before the views they report to.
  controller_.reset();
}

// Starts from the menu bar's size hint, then measures and corrects. If the client comes out 520
// high, 6 are missing and the window grows by 6. The limit of three rounds ends the loop when the
// size can't be reached.
void MainWindow::fitClientArea() {
  // Size the window so that the client area below the menu bar has its design size.
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Applies pending layout work now; otherwise client_ would still report its old size and the
    // correction would be wrong.
    layout()->activate();
    const int missingHeight = kClientHeight - client_->height();
    const int missingWidth = kClientWidth - client_->width();
    if (missingHeight == 0 && missingWidth == 0) break;
    resize(width() + missingWidth, height() + missingHeight);
  }
}

// Positions are relative to each frame. The three frames are 425, 20 and 285 wide and start at 0,
// 425 and 445; layoutFrameStrip() repeats the 425 and 285, so a change to either width must be
// made in both places.
void MainWindow::buildControls() {
  MainWindowUi& u = ui;
  // Settings frame.
  u.settingsFrame = makeFrame(client_, {0, 0, 425, 90});
  // Disabling the frame disables every control inside it, without changing their own enabled
  // flags.
  u.settingsFrame->setEnabled(false);
  QGroupBox* settings = u.settingsFrame;
  u.chrominanceCaption = makeLabel(settings, {6, 12, 70, 15}, QStringLiteral("Chrominance"));
  const vorlux::JpegSettings start;
  u.chrominanceValue =
      makeLabel(settings, {106, 12, 50, 15}, QString::number(start.chrominanceFactor),
                Qt::AlignRight | Qt::AlignVCenter);
  u.chrominanceBar = makeQualityBar(settings, {6, 28, 150, 14});
  u.luminanceCaption = makeLabel(settings, {6, 54, 70, 15}, QStringLiteral("Luminance"));
  u.luminanceValue = makeLabel(settings, {106, 54, 50, 15}, QString::number(start.luminanceFactor),
                               Qt::AlignRight | Qt::AlignVCenter);
  u.luminanceBar = makeQualityBar(settings, {6, 70, 150, 14});
  u.sourceCaption = makeLabel(settings, {170, 12, 144, 15}, QStringLiteral("Zdrojový obraz"));
  u.sourceSizeLabel = makeLabel(settings, {170, 27, 144, 15}, QStringLiteral("0"));
  u.fileSizeLabel = makeLabel(settings, {170, 42, 144, 15}, QString());
  u.compressedCaption =
      makeLabel(settings, {170, 54, 144, 15}, QStringLiteral("Zakomprimovaný obraz"));
  u.compressedSizeLabel = makeLabel(settings, {170, 68, 144, 15}, QStringLiteral("0"));
  u.grayscaleBox = new QCheckBox(QStringLiteral("Škála šedé"), settings);
  u.grayscaleBox->setGeometry(316, 11, 106, 15);
  u.grayscaleBox->setChecked(start.grayscale);
  // Captions are matched to kSubsamplingChoices by index, so the two lists must keep the same
  // order. The buttons sit 15 pixels apart at y = 27, 42, 57 and 72, the last ending at 87 inside
  // the 90-pixel frame.
  const char* const subsampling[] = {"1 : 1 : 1", "2 : 1 : 1 horizontal", "4 : 1 : 1 hor.+vert.",
                                     "2 : 1 : 1 vertikal"};
  for (size_t i = 0; i < kSubsamplingChoices.size(); ++i) {
    u.subsamplingOptions[i] = new QRadioButton(QString::fromUtf8(subsampling[i]), settings);
    u.subsamplingOptions[i]->setGeometry(316, 27 + 15 * static_cast<int>(i), 106, 15);
    u.subsamplingOptions[i]->setChecked(kSubsamplingChoices[i] == start.subsampling);
  }

  u.fillerFrame = makeFrame(client_, {425, 0, 20, 90});
  u.fillerLabel = makeLabel(u.fillerFrame, {170, 42, 114, 15}, QString());

  u.vuzeFrame = makeFrame(client_, {445, 0, 285, 90});
  u.vuzeFrame->setEnabled(false);
  u.jpegModeOption = new QRadioButton(QStringLiteral("Komprimace JPG"), u.vuzeFrame);
  u.jpegModeOption->setGeometry(6, 12, 120, 15);
  // Radio buttons exclude each other only within one parent, so this choice does not disturb the
  // subsampling choice in the settings frame.
  u.jpegModeOption->setChecked(true);
  u.vuzeModeOption = new QRadioButton(QStringLiteral("Komprimace vUZE"), u.vuzeFrame);
  u.vuzeModeOption->setGeometry(6, 27, 120, 15);
  u.passwordFilesBox = new QCheckBox(QStringLiteral("Heslovat soubory *.vUZE"), u.vuzeFrame);
  u.passwordFilesBox->setGeometry(8, 58, 140, 15);
  // Each control is disabled itself as well as through its frame, so enabling the frame alone
  // would not make it usable.
  for (QWidget* inert :
       {static_cast<QWidget*>(u.jpegModeOption), static_cast<QWidget*>(u.vuzeModeOption),
        static_cast<QWidget*>(u.passwordFilesBox)}) {
    inert->setEnabled(false);
    setColour(inert, QPalette::WindowText, kLabelGrey);
    setColour(inert, QPalette::ButtonText, kLabelGrey);
  }
  u.passwordCaption = makeLabel(u.vuzeFrame, {160, 34, 100, 15}, QStringLiteral("Heslo pro *.vUZE"),
                                Qt::AlignCenter);
  // Replaces the black text colour that makeLabel() has just set.
  setColour(u.passwordCaption, QPalette::WindowText, kLabelGrey);
  u.passwordEdit = new QLineEdit(u.vuzeFrame);
  u.passwordEdit->setGeometry(150, 54, 120, 20);
  QFont textFont = designFont();
  textFont.setPixelSize(11);
  textFont.setBold(true);
  u.passwordEdit->setFont(textFont);
  u.passwordEdit->setEnabled(false);

  // The two views; the layout sizes them, their top stays at 95.
  const QString tips[] = {
      QStringLiteral("Pokud pohybujete posuvem tohoto obrazu, kontrolní obraz se též nastaví "
                     "stejně."),
      QStringLiteral("Pokud pohybujete posuvem tohoto obrazu, neovlivňuje se posuv originálu.")};
  // Pointers to the members let one loop fill both; index 0 is the source view, as in `tips`. The
  // sizes are provisional, but y = 95 lasts because layoutViews() keeps each view's y. The
  // explicit hide() keeps the views from appearing along with the window.
  PictureView** views[] = {&u.sourceView, &u.previewView};
  for (int i = 0; i < 2; ++i) {
    *views[i] = new PictureView(client_);
    (*views[i])->setGeometry(i == 0 ? 5 : 300, 95, 192, 192);
    (*views[i])->setToolTip(tips[i]);
    (*views[i])->hide();
  }

  // Keyboard order of the focusable controls, as designed.
  QWidget* order[] = {u.sourceView,
                      u.previewView,
                      u.chrominanceBar,
                      u.luminanceBar,
                      u.grayscaleBox,
                      u.subsamplingOptions[0],
                      u.subsamplingOptions[1],
                      u.subsamplingOptions[2],
                      u.subsamplingOptions[3],
                      u.jpegModeOption,
                      u.vuzeModeOption,
                      u.passwordFilesBox,
                      u.passwordEdit};
  // Each call places one widget after its predecessor, so the pairs must be chained from first to
  // last.
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainWindow::buildMenus() {
  MainWindowUi& u = ui;
  QMenuBar* bar = menuBar();

  QMenu* file = bar->addMenu(QStringLiteral("Soubor"));
  u.fileMenu = file->menuAction();
  u.openAction = addItem(file, QStringLiteral("Otevřit ..."), QKeySequence(Qt::CTRL | Qt::Key_O));
  u.saveAsAction =
      addItem(file, QStringLiteral("Uložit jako ..."), QKeySequence(Qt::CTRL | Qt::Key_S));
  u.exitAction = addItem(file, QStringLiteral("Konec"), QKeySequence(Qt::CTRL | Qt::Key_X));
  u.saveAsAction->setEnabled(false);

  QMenu* edit = bar->addMenu(QStringLiteral("Editace"));
  u.editMenu = edit->menuAction();
  u.resizeByWidthAction =
      addItem(edit, QStringLiteral("Nová velikost dle X"), QKeySequence(Qt::Key_F5));
  u.resizeByHeightAction =
      addItem(edit, QStringLiteral("Nová velikost dle Y"), QKeySequence(Qt::Key_F6));
  u.resizeBothAction =
      addItem(edit, QStringLiteral("Nová velikost dle X a Y"), QKeySequence(Qt::Key_F7));
  u.restoreAction = addItem(edit, QStringLiteral("Obnovit"), QKeySequence(Qt::CTRL | Qt::Key_Z));

  QMenu* zoom = bar->addMenu(QStringLiteral("Zvětšení"));
  u.magnificationMenu = zoom->menuAction();
  // The index order must match `magnifications` in connectControls().
  u.magnificationActions[0] = addItem(zoom, QStringLiteral("100 %"), QKeySequence(Qt::Key_F1));
  u.magnificationActions[1] = addItem(zoom, QStringLiteral("200 %"), QKeySequence(Qt::Key_F2));
  u.magnificationActions[2] = addItem(zoom, QStringLiteral("400 %"), QKeySequence(Qt::Key_F3));

  QMenu* colour = bar->addMenu(QStringLiteral("Barva pozadí"));
  u.colourMenu = colour->menuAction();
  const char* const colours[] = {"Bílá", "Černá", "Tmavě šedá", "Tmavě modrá", "Tmavě zelená"};
  for (size_t i = 0; i < u.colourActions.size(); ++i) {
    u.colourActions[i] = addItem(colour, QString::fromUtf8(colours[i]));
    // No QActionGroup ties these items together, so Qt itself does not uncheck the others; that is
    // left to chooseBackground().
    u.colourActions[i]->setCheckable(true);
  }
  // This mark and the initial `backColour_` come from two separate constants, which must name the
  // same colour.
  u.colourActions[kStartBackgroundChoice]->setChecked(true);

  u.vuzeViewerMenu = bar->addAction(QStringLiteral("Prohlížečka heslovaných vUZE"));
  u.vuzeViewerMenu->setEnabled(false);

  QMenu* help = bar->addMenu(QStringLiteral("Nápověda"));
  u.helpMenu = help->menuAction();
  u.usageAction = addItem(help, QStringLiteral("Návod"));
  u.aboutAction = addItem(help, QStringLiteral("O programu"));
  QMenu* family = help->addMenu(QStringLiteral("Programy Tessaly"));
  u.familyMenu = family->menuAction();
  u.familyTextAction = addItem(family, QStringLiteral("Text"));
  u.sampleAction = addItem(family, QStringLiteral("Ukázka k programu Quendor"));

  // Runs after all items are added, because it gates only the actions it finds. From then on F5,
  // for example, does nothing while the Edit menu is disabled, although its item stays enabled.
  gateMenuShortcuts(bar);
  setMenuEnabled(u.editMenu, false);
  setMenuEnabled(u.magnificationMenu, false);
}

// The lambdas hold the raw controller pointer, so `controller_` must not be replaced while the
// window lives.
void MainWindow::connectControls() {
  MainWindowUi& u = ui;
  MainController* c = controller_.get();
  // Uses triggered, which setChecked() does not raise, so moving a check mark from code does not
  // run the handler.
  const auto on = [this](QAction* action, auto handler) {
    connect(action, &QAction::triggered, this, handler);
  };
  on(u.openAction, [c] { c->files().open(); });
  on(u.saveAsAction, [c] { c->files().saveAs(); });
  on(u.exitAction, [this] { close(); });
  on(u.resizeByWidthAction, [c] { c->resizing().resize(ResizeMode::ByWidth); });
  on(u.resizeByHeightAction, [c] { c->resizing().resize(ResizeMode::ByHeight); });
  on(u.resizeBothAction, [c] { c->resizing().resize(ResizeMode::ByWidthAndHeight); });
  on(u.restoreAction, [c] { c->resizing().restore(); });
  const Magnification magnifications[] = {Magnification::Percent100, Magnification::Percent200,
                                          Magnification::Percent400};
  for (size_t i = 0; i < u.magnificationActions.size(); ++i) {
    on(u.magnificationActions[i], [c, m = magnifications[i]] { c->magnification().zoom(m); });
  }
  for (size_t i = 0; i < u.colourActions.size(); ++i) {
    on(u.colourActions[i], [this, i] { chooseBackground(static_cast<int>(i)); });
  }
  on(u.usageAction, [this] { showHelp(HelpEntry::Usage); });
  on(u.aboutAction, [this] { showHelp(HelpEntry::About); });
  on(u.familyTextAction, [this] { showHelp(HelpEntry::FamilyText); });
  on(u.sampleAction, [this] { showHelp(HelpEntry::Sample); });

  connect(u.chrominanceBar, &QScrollBar::valueChanged, this,
          [c](int value) { c->setChrominanceFactor(value); });
  connect(u.luminanceBar, &QScrollBar::valueChanged, this,
          [c](int value) { c->setLuminanceFactor(value); });
  connect(u.grayscaleBox, &QCheckBox::toggled, this, [c](bool gray) { c->setGrayscale(gray); });
  for (size_t i = 0; i < kSubsamplingChoices.size(); ++i) {
    // A switch raises toggled on two buttons. Going from option 0 to 2 sends false from 0 and true
    // from 2; only the second is passed on, so the controller hears of the change once.
    connect(u.subsamplingOptions[i], &QRadioButton::toggled, this,
            [c, mode = kSubsamplingChoices[i]](bool chosen) {
              if (chosen) c->setSubsampling(mode);
            });
  }
  // Scrolling the preview leaves the source where it is.
  connect(u.sourceView, &PictureView::scrolled, this, [this] { followSourceScroll(); });
}

}  // namespace vorlux
