#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/main_controller.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "support/gated_picture_work.h"
#include "support/scripted_dialogs.h"
#include "windows/main_window.h"

namespace vorlux {

// A real main window, shown offscreen, whose dialogs answer from a script.
class WorkflowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The picture work the window uses; null: the imaging core.
  virtual std::shared_ptr<PictureWork> pictureWork() { return nullptr; }

  MainWindow& w() { return *window_; }
  Session& session() { return window_->controller().session(); }
  // Writes a width x height picture (a colourful pattern) in the test folder.
  QString writePicture(const QString& name, int width, int height, const char* format = "JPG");
  // A file of `bytes` junk bytes under `name`.
  QString writeJunk(const QString& name, int bytes = 2000);
  // File menu, Open, with the dialog answering `path` ("" = cancel); waits for the preview.
  void open(const QString& path);
  // Opens a fresh 640 x 480 JPEG and expects the window Loaded.
  QString openGoodPicture();
  // Lets posted events run and waits until no preview job is running.
  void settle();

  // Empty state; `sizeLabelsBlank` false when the size labels still hold
  // their design captions (nothing was ever loaded).
  void expectEmpty(bool sizeLabelsBlank = true);
  void expectLoaded();
  // Size in bytes of the source picture compressed with `settings`.
  // The file the window writes of its picture with `settings`.
  std::vector<uint8_t> expectedJpeg(const vorlux::JpegSettings& settings);
  int64_t compressedSize(const vorlux::JpegSettings& settings);
  // The settings the window's controls stand for now.
  vorlux::JpegSettings settingsShown();

  QTemporaryDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<MainWindow> window_;
};

// The file's bytes, or an empty array.
QByteArray readFile(const QString& path);

// A window whose picture work waits at gates the test closes and opens.
class GatedWorkflowTest : public WorkflowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::shared_ptr<PictureWork> pictureWork() override { return work_; }

  std::shared_ptr<GatedPictureWork> work_ = std::make_shared<GatedPictureWork>();
};

}  // namespace vorlux
