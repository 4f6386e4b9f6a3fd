#pragma once
#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "app/main_view.h"
#include "windows/work_area.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace vorlux {

class HelpWindow;
class JobExecutor;
class MainController;
class PictureView;
class PictureWork;
class UserDialogs;

// The controls of the main window, by what they are for.
struct MainWindowUi {
  // Settings frame: quality bars, size labels, grayscale, subsampling.
  QGroupBox* settingsFrame = nullptr;
  QLabel* chrominanceCaption = nullptr;
  QLabel* chrominanceValue = nullptr;
  QScrollBar* chrominanceBar = nullptr;
  QLabel* luminanceCaption = nullptr;
  QLabel* luminanceValue = nullptr;
  QScrollBar* luminanceBar = nullptr;
  QLabel* sourceCaption = nullptr;
  QLabel* sourceSizeLabel = nullptr;
  QLabel* fileSizeLabel = nullptr;
  QLabel* compressedCaption = nullptr;
  QLabel* compressedSizeLabel = nullptr;
  QCheckBox* grayscaleBox = nullptr;
  std::array<QRadioButton*, 4> subsamplingOptions{};  // as kSubsamplingChoices

  // Filler frame between the other two; its label never shows anything.
  QGroupBox* fillerFrame = nullptr;
  QLabel* fillerLabel = nullptr;

  // vUZE frame: present, never usable.
  QGroupBox* vuzeFrame = nullptr;
  QRadioButton* jpegModeOption = nullptr;
  QRadioButton* vuzeModeOption = nullptr;
  QCheckBox* passwordFilesBox = nullptr;
  QLabel* passwordCaption = nullptr;
  QLineEdit* passwordEdit = nullptr;

  PictureView* sourceView = nullptr;   // left: the picture being optimised
  PictureView* previewView = nullptr;  // right: its JPEG recompression

  // Menus: the top-level entries are menu actions.
  QAction* fileMenu = nullptr;
  QAction* openAction = nullptr;
  QAction* saveAsAction = nullptr;
  QAction* exitAction = nullptr;
  QAction* editMenu = nullptr;
  QAction* resizeByWidthAction = nullptr;
  QAction* resizeByHeightAction = nullptr;
  QAction* resizeBothAction = nullptr;
  QAction* restoreAction = nullptr;
  QAction* magnificationMenu = nullptr;
  std::array<QAction*, 3> magnificationActions{};  // 100, 200, 400 %
  QAction* colourMenu = nullptr;
  std::array<QAction*, 5> colourActions{};  // as kBackgroundColours
  QAction* vuzeViewerMenu = nullptr;
  QAction* helpMenu = nullptr;
  QAction* usageAction = nullptr;
  QAction* aboutAction = nullptr;
  QAction* familyMenu = nullptr;
  QAction* familyTextAction = nullptr;
  QAction* sampleAction = nullptr;
};

// Where the main window finds what lies outside it.
struct MainWindowContext {
  QString appFolder;                      // ends with one "/"; the help documents lie there
  WorkArea workArea;                      // for centring the help window
  std::shared_ptr<PictureWork> work;      // null: the imaging core
  std::shared_ptr<JobExecutor> executor;  // null: Qt's shared thread pool
};

// The main window: the controls, their layout and the scroll coupling of the
// two views. What the menus and controls do lives in MainController.
class MainWindow : public QMainWindow, public MainView {
  Q_OBJECT
 public:
  // Builds the window hidden, laid out, with the quality bars at their start
  // values.
  MainWindow(UserDialogs& dialogs, MainWindowContext context = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  MainWindowUi ui;
  MainController& controller() { return *controller_; }

  // Design sizes in pixels.
  static constexpr int kClientWidth = 732;
  static constexpr int kClientHeight = 526;
  static constexpr int kMinimumOuterWidth = 740;

  // Client area in pixels.
  int clientWidth() const;
  int clientHeight() const;
  // Back colour as 0x00BBGGRR.
  uint32_t backColour() const { return backColour_; }
  // A background colour from the menu, by its place there; its item alone is checked.
  void chooseBackground(int choice);

  // Opens a file as File, Open would with that answer; false (nothing done)
  // while a dialog of the program is open.
  bool openFile(const QString& path);

  enum class HelpEntry { Usage, About, FamilyText, Sample };
  void showHelp(HelpEntry entry);
  // The help document `name`, where this installation keeps it.
  QString helpDocumentPath(const QString& name) const;
  HelpWindow* helpWindow() const { return helpWindow_.get(); }

  // MainView
  void showSourcePicture(Picture picture) override;
  void showPreview(Picture picture, const QString& compressedSizeText) override;
  void setQualityText(const QString& text) override;
  void setSourceSizeText(const QString& text) override;
  void setFileSizeText(const QString& text) override;
  void setFactorTexts(const QString& chrominance, const QString& luminance) override;
  void setCaption(const QString& caption) override;
  void setPicturesVisible(bool visible) override;
  void setPictureCommandsEnabled(bool enabled) override;
  void setMagnification(int factor) override;
  void layoutViews() override;
  void setBusyPointer(bool busy) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // main_window_design.cpp
  void buildControls();
  void buildMenus();
  void connectControls();
  void fitClientArea();

  // main_window_layout.cpp
  void layoutFrameStrip();
  void followSourceScroll();  // the preview takes the source view's offsets
  void keepMinimumWidth(const QSize& oldSize);
  void applyBackColour();

  std::unique_ptr<MainController> controller_;
  MainWindowContext context_;
  QWidget* client_ = nullptr;  // the client area below the menu bar
  // A top-level window of its own (no parent), made at the first help choice.
  std::unique_ptr<HelpWindow> helpWindow_;
  uint32_t backColour_;
  bool unloaded_ = false;
};

}  // namespace vorlux
