#pragma once
#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QScrollBar;
class HFrm;
class ImagingView;
class UserDialogs;

// The main window. One class; its handlers live in the folders of their
// subsystems (main_window/ for design and sizing, workflow/ for the
// optimisation round, adjustments/ for resizing, zoom and colour,
// help_window/ for the help menu). Controls are kept as indexed arrays so the
// handlers read like the window's design.
class FFRm : public QMainWindow {
  Q_OBJECT
 public:
  // Builds the window hidden and runs Form_Load.
  explicit FFRm(UserDialogs& dialogs, QWidget* parent = nullptr);
  ~FFRm() override;

  // --- Controls (positions and states: main_window/ffrm_design.cpp) ---
  std::array<QGroupBox*, 3> Frame1{};      // settings, filler, vUZE
  std::array<QLabel*, 6> Label1{};         // values and sizes
  std::array<QLabel*, 5> Label2{};         // fixed captions
  std::array<QScrollBar*, 2> HScroll1{};   // chrominance, luminance
  QCheckBox* Check1 = nullptr;             // grayscale
  std::array<QRadioButton*, 4> Option1{};  // subsampling 0..3
  std::array<QRadioButton*, 2> Option2{};  // vUZE frame, inert
  QCheckBox* Check2 = nullptr;             // vUZE frame, inert
  QLineEdit* Text1 = nullptr;              // vUZE frame, inert
  std::array<ImagingView*, 2> XObr{};      // source view, preview view

  // Menus: ZZA are the six top-level items (menu actions; ZZA[4] has no menu).
  std::array<QAction*, 6> ZZA{};
  std::array<QAction*, 3> ZZB{};  // Soubor
  std::array<QAction*, 4> ZZC{};  // Editace
  std::array<QAction*, 3> ZZD{};  // Zvětšení
  std::array<QAction*, 5> ZZF{};  // Barva pozadí
  std::array<QAction*, 3> ZZE{};  // Nápověda
  std::array<QAction*, 2> ZZG{};  // Programy Tessaly

  // --- Window state: paths, "" meaning none ---
  QString SourcePath;
  QString OpenDialogPath;
  QString SavePath;
  QString SaveDialogPath;

  // --- Handlers ---
  void Form_Load();                 // main_window/ffrm_sizing.cpp
  void Form_Resize();               // main_window/ffrm_sizing.cpp
  void Form_Unload();               // main_window/ffrm_sizing.cpp
  void XObr_Scroll(int index);      // main_window/ffrm_sizing.cpp
  void HScroll1_Change(int index);  // workflow/preview.cpp
  void Check1_Click();              // workflow/preview.cpp
  void Option1_Click(int index);    // workflow/preview.cpp
  void ZZB_Click(int index);        // workflow/file_menu.cpp
  void ZZC_Click(int index);        // adjustments/resize.cpp
  void ZZD_Click(int index);        // adjustments/magnification.cpp
  void ZZF_Click(int index);        // adjustments/background_colour.cpp
  void ZZE_Click(int index);        // help_window/help_menu.cpp
  void ZZG_Click(int index);        // help_window/help_menu.cpp

  // --- Window procedures ---
  void RefreshPreview();              // workflow/preview.cpp
  bool CheckImagingResult(int kind);  // workflow/check_result.cpp
  void UpdateCommandState();          // workflow/check_result.cpp
  void LayoutViews();                 // main_window/ffrm_sizing.cpp

  // Design sizes in pixels.
  static constexpr int kClientWidth = 732;
  static constexpr int kClientHeight = 526;
  static constexpr int kMinimumOuterWidth = 740;

  // Client area ("inner size") in pixels.
  int ScaleWidth() const;
  int ScaleHeight() const;
  // Back colour as 0x00BBGGRR.
  uint32_t BackColor() const;
  void SetBackColor(uint32_t bbggrr);

  HFrm* helpWindow() const { return helpWindow_; }
  UserDialogs& dialogs() const { return dialogs_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // main_window/ffrm_design.cpp
  void buildControls();
  void buildMenus();
  void connectHandlers();

  // main_window/ffrm_sizing.cpp
  void layoutFrameStrip();    // steps F1 to F4
  void followSourceScroll();  // steps S1 and S2: view 1 takes view 0's offsets
  void applyBackColor();

  // workflow/: the branches of the File menu and the reset.
  void openPicture();
  void saveAs();
  void exitProgram();
  void resetWindow();
  QString sourceSizeText() const;

  // Re-entry (workflow/busy_guard.cpp): commands yield to repaint with user
  // input held back; a close requested while a command runs is deferred to
  // its end.
  void yieldOnce();
  int busyDepth_ = 0;
  bool closePending_ = false;
  friend class BusyScope;
  // workflow/preview.cpp: a refresh asked for while one runs is folded into it.
  bool refreshRunning_ = false;
  bool refreshPending_ = false;

  // adjustments/
  void finishAdjustment();

  // help_window/help_menu.cpp
  enum class HelpEntry { Usage, About, FamilyText, Sample };
  void showHelpEntry(HelpEntry entry);

  UserDialogs& dialogs_;
  QWidget* client_ = nullptr;  // the client area below the menu bar
  HFrm* helpWindow_ = nullptr;
  uint32_t backColor_ = 0x00600000;
  bool unloaded_ = false;
};
