#pragma once
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <vector>

#include "imaging/view/imaging_view.h"
#include "main_window/ffrm.h"
#include "main_window/mouse_pointer.h"
#include "support/scripted_dialogs.h"

// Scripted answers that also note whether the hourglass was up at each prompt,
// and can raise a failure at a chosen prompt.
class PointerNotingDialogs : public ScriptedDialogs {
 public:
  std::vector<bool> hourglassAtPrompt;
  int throwAtPrompt = -1;  // index into the prompts, -1: never
  QString inputText(const QString& prompt) override {
    hourglassAtPrompt.push_back(MousePointer::isHourglass());
    if (throwAtPrompt == prompts.size()) throw std::runtime_error("dialog failed");
    return ScriptedDialogs::inputText(prompt);
  }
};

// A real main window, offscreen, with pictures written into a temporary folder.
class AdjustmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    window_ = std::make_unique<FFRm>(dialogs_);
    window_->show();
  }
  void TearDown() override {
    window_.reset();
    MousePointer::setDefault();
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

  // Opens through the File menu, as the user would.
  void open(const QString& path) {
    dialogs_.openAnswers.push_back(path);
    window_->ZZB_Click(0);
    ASSERT_GT(view(0).ImageWidth(), 0) << "could not open " << path.toStdString();
    dialogs_.messages.clear();
    dialogs_.prompts.clear();
    dialogs_.hourglassAtPrompt.clear();
  }

  // Runs an Edit item with the given typed answers.
  void edit(int item, const QStringList& answers) {
    for (const QString& a : answers) dialogs_.inputAnswers.push_back(a);
    window_->ZZC_Click(item);
  }

  ImagingView& view(int i) { return *window_->XObr[i]; }
  FFRm& window() { return *window_; }
  QString label(int i) { return window_->Label1[i]->text(); }
  QSize size(int i) { return QSize(view(i).ImageWidth(), view(i).ImageHeight()); }
  QString expectedSourceSizeText() {
    return QStringLiteral("%1 b., %2 x %3")
        .arg(view(0).bitmap().byteSize())
        .arg(view(0).ImageWidth())
        .arg(view(0).ImageHeight());
  }

  QTemporaryDir dir_;
  PointerNotingDialogs dialogs_;
  std::unique_ptr<FFRm> window_;
};
