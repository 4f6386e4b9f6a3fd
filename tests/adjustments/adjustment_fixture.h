#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/main_controller.h"
#include "imaging/bitmap.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"
#include "view/picture_view.h"
#include "windows/main_window.h"
#include "windows/mouse_pointer.h"

namespace vorlux {

// Scripted answers that also note whether the hourglass was up at each prompt,
// and can raise a failure at a chosen prompt.
class PointerNotingDialogs : public ScriptedDialogs {
 public:
  std::vector<bool> hourglassAtPrompt;
  int throwAtPrompt = -1;  // index into the prompts, -1: never
  QString inputText(const QString& prompt) override {
    hourglassAtPrompt.push_back(mouse_pointer::isHourglass());
    if (throwAtPrompt == prompts.size()) throw std::runtime_error("dialog failed");
    return ScriptedDialogs::inputText(prompt);
  }
};

// A real main window, offscreen, with pictures written into a temporary folder.
class AdjustmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    MainWindowContext context;
    context.appFolder = dir_.path() + QLatin1Char('/');
    window_ = std::make_unique<MainWindow>(dialogs_, context);
    window_->show();
  }
  void TearDown() override {
    window_.reset();
    mouse_pointer::setDefault();
  }

  // A w x h picture with a colour ramp, so resampling has something to do.
  QString writePicture(const QString& name, int w, int h,
                       QImage::Format format = QImage::Format_RGB888) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor(x * 255 / w, y * 255 / h, 90));
    if (format == QImage::Format_Indexed8)
      image = image.convertToFormat(format, Qt::ThresholdDither);
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
  }

  // Lets posted events run and waits until no preview job is running.
  void settle() {
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitUntil([this] { return window_->controller().isIdle(); }));
  }

  // Opens through the File menu, as the user would.
  void open(const QString& path) {
    dialogs_.openAnswers.push_back(path);
    window_->ui.openAction->trigger();
    settle();
    ASSERT_GT(size(0).width(), 0) << "could not open " << path.toStdString();
    dialogs_.messages.clear();
    dialogs_.prompts.clear();
    dialogs_.hourglassAtPrompt.clear();
  }

  // Runs an Edit item with the given typed answers.
  void edit(QAction* item, const QStringList& answers) {
    for (const QString& a : answers) dialogs_.inputAnswers.push_back(a);
    item->trigger();
    settle();
  }
  // The Edit menu's items in order: by width, by height, both, restore.
  QAction* resizeItem(int item) {
    QAction* const items[] = {window_->ui.resizeByWidthAction, window_->ui.resizeByHeightAction,
                              window_->ui.resizeBothAction, window_->ui.restoreAction};
    return items[item];
  }
  void zoom(int item) {
    window_->ui.magnificationActions[static_cast<size_t>(item)]->trigger();
    settle();
  }

  Session& session() { return window_->controller().session(); }
  PictureView& view(int i) { return i == 0 ? *window_->ui.sourceView : *window_->ui.previewView; }
  MainWindow& window() { return *window_; }
  QString label(QLabel* l) { return l->text(); }
  QSize size(int i) {
    const SharedPicture& p = view(i).picture();
    return p ? QSize(p->width(), p->height()) : QSize(0, 0);
  }
  QString expectedSourceSizeText() {
    const QSize s = size(0);
    return QStringLiteral("%1 b., %2 x %3")
        .arg(vorlux::Bitmap::byteSizeFor(s.width(), s.height()))
        .arg(s.width())
        .arg(s.height());
  }

  QTemporaryDir dir_;
  PointerNotingDialogs dialogs_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace vorlux
