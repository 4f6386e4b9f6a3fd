#include "workflow_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QStringLiteral>
#include <QWindow>
#include <cmath>

#include "imaging/view/imaging_view.h"
#include "main_window/mouse_pointer.h"
#include "startup/app_state.h"

namespace {
const QString kTitle = QStringLiteral("  Vorlux Shw.verze - Optimalizace JPG a vUZE      ");
}

void WorkflowTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  Startup::AppFolder = dir_.path() + QLatin1Char('/');
  Startup::ImageLoaded = false;
  QGuiApplication::setQuitOnLastWindowClosed(false);
  window_ = std::make_unique<FFRm>(dialogs_);
  window_->show();
  settle();
}

void WorkflowTest::TearDown() {
  window_.reset();
  settle();
  MousePointer::setDefault();
}

void WorkflowTest::settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QString WorkflowTest::writePicture(const QString& name, int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      // Smooth colour ramps with fine detail, so every setting changes the size.
      line[3 * x] = static_cast<uchar>((x * 255) / std::max(1, width - 1));
      line[3 * x + 1] = static_cast<uchar>((y * 255) / std::max(1, height - 1));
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
  for (int i = 0; i < bytes; ++i) junk[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  file.write(junk);
  return path;
}

void WorkflowTest::open(const QString& path) {
  dialogs_.openAnswers.push_back(path);
  w().ZZB_Click(0);
}

QString WorkflowTest::openGoodPicture() {
  const QString path = writePicture(QStringLiteral("good.jpg"), 640, 480);
  open(path);
  expectLoaded();
  return path;
}

void WorkflowTest::expectEmpty(bool sizeLabelsBlank) {
  EXPECT_FALSE(Startup::ImageLoaded);
  EXPECT_FALSE(w().XObr[0]->isVisible());
  EXPECT_FALSE(w().XObr[1]->isVisible());
  EXPECT_TRUE(w().XObr[0]->bitmap().isNull());
  EXPECT_TRUE(w().XObr[1]->bitmap().isNull());
  EXPECT_TRUE(w().XObr[0]->saveBuffer().empty());
  EXPECT_EQ(w().windowTitle(), kTitle);
  if (sizeLabelsBlank) {
    for (int i : {2, 3, 4}) EXPECT_EQ(w().Label1[i]->text(), QString()) << "Label1 " << i;
  }
  EXPECT_FALSE(w().ZZB[1]->isEnabled());
  EXPECT_FALSE(w().ZZA[1]->isEnabled());
  EXPECT_FALSE(w().ZZA[2]->isEnabled());
  EXPECT_FALSE(w().Frame1[0]->isEnabled());
  EXPECT_TRUE(w().ZZB[0]->isEnabled());
  EXPECT_TRUE(w().ZZB[2]->isEnabled());
  EXPECT_TRUE(w().ZZA[3]->isEnabled());
  EXPECT_FALSE(MousePointer::isHourglass());
}

void WorkflowTest::expectLoaded() {
  EXPECT_TRUE(Startup::ImageLoaded);
  EXPECT_TRUE(w().XObr[0]->isVisible());
  EXPECT_TRUE(w().XObr[1]->isVisible());
  EXPECT_FALSE(w().XObr[0]->bitmap().isNull());
  EXPECT_FALSE(w().XObr[1]->bitmap().isNull());
  EXPECT_TRUE(w().XObr[0]->saveBuffer().empty());
  EXPECT_EQ(w().windowHandle()->title(), kTitle + w().SourcePath);
  EXPECT_TRUE(w().ZZB[1]->isEnabled());
  EXPECT_TRUE(w().ZZA[1]->isEnabled());
  EXPECT_TRUE(w().ZZA[2]->isEnabled());
  EXPECT_TRUE(w().Frame1[0]->isEnabled());
  EXPECT_FALSE(MousePointer::isHourglass());
}

int64_t WorkflowTest::compressedSize(const vorlux::JpegSettings& settings) {
  std::vector<uint8_t> out;
  EXPECT_EQ(vorlux::encodeJpeg(w().XObr[0]->bitmap(), settings, out), vorlux::Status::Ok);
  return static_cast<int64_t>(out.size());
}

vorlux::JpegSettings WorkflowTest::settingsShown() {
  vorlux::JpegSettings s;
  s.chrominanceFactor = w().HScroll1[0]->value();
  s.luminanceFactor = w().HScroll1[1]->value();
  s.grayscale = w().Check1->isChecked();
  s.subsampling = w().XObr[0]->jpegSettings().subsampling;
  return s;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}
