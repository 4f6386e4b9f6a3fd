/*
 * Runs a real main window over a temporary folder, with scripted dialog answers in place of a
 * user. SetUp shows the window and waits until its controller is idle; tests then queue an answer,
 * trigger an action and call settle() before they look at the result. The expectations compare
 * widgets with the session, and expectedJpeg() encodes the session's source again to give
 * reference bytes. The gated variant adds jobs that a test can hold, and it must release them
 * before the window goes.
 */
#include "workflow_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringLiteral>
#include <QThreadPool>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "support/wait.h"
#include "view/picture_view.h"
#include "windows/mouse_pointer.h"
#include "windows/subsampling_choices.h"

namespace vorlux {

namespace {
// Compared exactly, trailing spaces included; with a picture loaded, the source path follows
// directly after them.
const QString kTitle = QStringLiteral("  Vorlux Shw.verze - Optimalizace JPG a vUZE      ");
}

void WorkflowTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  // Tests close the window themselves, and that must not ask the shared application to quit.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  MainWindowContext context;
  context.appFolder = dir_.path() + QLatin1Char('/');
  context.work = pictureWork();
  window_ = std::make_unique<MainWindow>(dialogs_, context);
  window_->show();
  settle();
}

void WorkflowTest::TearDown() {
  // The window goes first; then events still queued are handled and the pointer is reset, so an
  // hourglass does not leak into the next test.
  window_.reset();
  QCoreApplication::processEvents();
  mouse_pointer::setDefault();
}

// The first round of events lets work that was just triggered begin, so the controller is not
// found idle too early. The last one delivers what was posted as it became idle.
void WorkflowTest::settle() {
  QCoreApplication::processEvents();
  EXPECT_TRUE(waitUntil([this] { return w().controller().isIdle(); }));
  QCoreApplication::processEvents();
}

QString WorkflowTest::writePicture(const QString& name, int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    // Fetched for each row, because QImage may pad rows to a 4-byte boundary.
    uchar* line = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      // Smooth colour ramps with fine detail, so every setting changes the size.
      line[3 * x] = static_cast<uchar>((x * 255) / std::max(1, width - 1));
      // The ramp runs from 0 to 255: for a height of 480, row 240 gives 240 * 255 / 479 = 127 and
      // row 479 gives 255. The max() avoids a division by zero for a picture one pixel high.
      line[3 * x + 1] = static_cast<uchar>((y * 255) / std::max(1, height - 1));
      // Stays within 28 to 228, so the cast to a byte cannot wrap.
      line[3 * x + 2] = static_cast<uchar>(128 + 100 * std::sin((x + 2 * y) * 0.15));
    }
  }
  const QString path = dir_.filePath(name);
  EXPECT_TRUE(image.save(path, format, 95)) << path.toStdString();
  return path;
}

QString WorkflowTest::writeJunk(const QString& name, int bytes) {
  const QString path = dir_.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  QByteArray junk(bytes, '\0');
  // A fixed pattern, so each run writes the same file: byte 0 is 11, and byte 7 is (259 + 11) &
  // 0xFF = 14.
  for (int i = 0; i < bytes; ++i) junk[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  file.write(junk);
  return path;
}

void WorkflowTest::open(const QString& path) {
  dialogs_.openAnswers.push_back(path);
  w().ui.openAction->trigger();
  settle();
}

QString WorkflowTest::openGoodPicture() {
  const QString path = writePicture(QStringLiteral("good.jpg"), 640, 480);
  open(path);
  expectLoaded();
  return path;
}

// With sizeLabelsBlank false the three size texts go unchecked; everything else must still be in
// the empty state.
void WorkflowTest::expectEmpty(bool sizeLabelsBlank) {
  EXPECT_FALSE(session().isLoaded());
  EXPECT_FALSE(w().ui.sourceView->isVisible());
  EXPECT_FALSE(w().ui.previewView->isVisible());
  EXPECT_FALSE(w().ui.sourceView->hasPicture());
  EXPECT_FALSE(w().ui.previewView->hasPicture());
  EXPECT_FALSE(session().source());
  EXPECT_EQ(w().windowTitle(), kTitle);
  if (sizeLabelsBlank) {
    EXPECT_EQ(w().ui.sourceSizeLabel->text(), QString());
    EXPECT_EQ(w().ui.compressedSizeLabel->text(), QString());
    EXPECT_EQ(w().ui.fileSizeLabel->text(), QString());
  }
  EXPECT_EQ(w().ui.compressedSizeLabel->toolTip(), QString()) << "no figures of a dropped preview";
  EXPECT_FALSE(w().ui.saveAsAction->isEnabled());
  EXPECT_FALSE(w().ui.editMenu->isEnabled());
  EXPECT_FALSE(w().ui.magnificationMenu->isEnabled());
  EXPECT_FALSE(w().ui.settingsFrame->isEnabled());
  EXPECT_TRUE(w().ui.openAction->isEnabled());
  EXPECT_TRUE(w().ui.exitAction->isEnabled());
  EXPECT_TRUE(w().ui.colourMenu->isEnabled());
  EXPECT_FALSE(mouse_pointer::isHourglass());
}

void WorkflowTest::expectLoaded() {
  EXPECT_TRUE(session().isLoaded());
  EXPECT_TRUE(w().ui.sourceView->isVisible());
  EXPECT_TRUE(w().ui.previewView->isVisible());
  EXPECT_TRUE(w().ui.sourceView->hasPicture());
  EXPECT_TRUE(w().ui.previewView->hasPicture());
  // The view has to show the session's current source, not merely some picture.
  EXPECT_EQ(w().ui.sourceView->picture(), session().source());
  EXPECT_EQ(w().windowHandle()->title(), kTitle + session().paths.source);
  EXPECT_TRUE(w().ui.saveAsAction->isEnabled());
  EXPECT_TRUE(w().ui.editMenu->isEnabled());
  EXPECT_TRUE(w().ui.magnificationMenu->isEnabled());
  EXPECT_TRUE(w().ui.settingsFrame->isEnabled());
  EXPECT_FALSE(mouse_pointer::isHourglass());
}

// Dereferences the session's source, so a picture must be loaded. Encoding it here gives bytes
// that do not depend on the window's own jobs.
std::vector<uint8_t> WorkflowTest::expectedJpeg(const vorlux::JpegSettings& settings) {
  std::vector<uint8_t> out;
  EXPECT_EQ(vorlux::encodeJpeg(*session().source(), settings, out).status, vorlux::Status::Ok);
  return out;
}

int64_t WorkflowTest::compressedSize(const vorlux::JpegSettings& settings) {
  return static_cast<int64_t>(expectedJpeg(settings).size());
}

vorlux::JpegSettings WorkflowTest::settingsShown() {
  vorlux::JpegSettings s;
  s.chrominanceFactor = w().ui.chrominanceBar->value();
  s.luminanceFactor = w().ui.luminanceBar->value();
  s.grayscale = w().ui.grayscaleBox->isChecked();
  for (int i = 0; i < 4; ++i) {
    // The position of the checked button is the index into kSubsamplingChoices, so the two must
    // keep the same order.
    if (w().ui.subsamplingOptions[i]->isChecked()) s.subsampling = kSubsamplingChoices[i];
  }
  return s;
}

// A file that cannot be opened gives the same empty result as an empty file; callers that care
// check isEmpty() or whether the file exists.
QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The pool is raised to at least four threads before the window exists, and a larger pool is left
// as it is. The setting is shared by the whole process and is not put back.
void GatedWorkflowTest::SetUp() {
  // Jobs held at a gate must not starve the ones that follow.
  QThreadPool::globalInstance()->setMaxThreadCount(
      std::max(4, QThreadPool::globalInstance()->maxThreadCount()));
  WorkflowTest::SetUp();
}

// The gates open first, so held jobs can end and give back their pool threads while the window is
// torn down.
void GatedWorkflowTest::TearDown() {
  work_->openGate();
  WorkflowTest::TearDown();
}

}  // namespace vorlux
