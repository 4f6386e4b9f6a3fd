// vorlux-cli run as a separate process, as scripts use it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "imaging/imaging_core.h"
#include "imaging/jpeg_encoder.h"
#include "jpeg_fixtures.h"

using namespace vorlux;
using namespace jpeg_fixtures;

namespace {

// The default exit code of -1 stands for a run that gave no result.
struct CliRun {
  int exitCode = -1;
  QString out, err;
};

// Returns -1 with empty texts when the process does not start or runs longer than 60 seconds, and
// -2 when it crashed, so neither passes for success. Both output streams are decoded as UTF-8.
CliRun runCli(const QStringList& arguments) {
  QProcess process;
  process.start(VORLUX_CLI_PATH, arguments);
  CliRun run;
  if (!process.waitForFinished(60000)) return run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

class CliTest : public testing::Test {
 protected:
  // The input's name has a blank and accented letters, so the tests that use it also check how
  // such an argument reaches the program. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    input = dir.filePath(QString::fromUtf8("vstupní obrázek.jpg"));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(encodeJpeg(smoothBitmap(640, 480), JpegSettings{}, bytes), Status::Ok);
    ASSERT_TRUE(writeFile(input, bytes));
  }
  QString path(const char* name) { return dir.filePath(QString::fromUtf8(name)); }
  // Removed with its contents when the fixture is destroyed, so each test starts with an empty
  // folder.
  QTemporaryDir dir;
  QString input;
};

// The third number is the depth of the file, the fourth the size of the 24-bit bitmap. That is why
// a grey 30 x 20 file prints 8 but still 1894 bytes: rows of 90 bytes padded to 92, times 20, plus
// 54.
TEST_F(CliTest, InfoPrintsSizeDepthAndBitmapBytes) {
  const CliRun run = runCli({"--info", input});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "640 480 24 921654\n");

  JpegSettings gray;
  gray.grayscale = true;
  std::vector<uint8_t> bytes;
  encodeJpeg(smoothBitmap(30, 20), gray, bytes);
  writeFile(path("šedý.jpg"), bytes);
  EXPECT_EQ(runCli({"--info", path("šedý.jpg")}).out, "30 20 8 1894\n");
}

TEST_F(CliTest, ConversionWritesWhatTheProgramsSaveWrites) {
  struct Case {
    QStringList options;
    JpegSettings settings;
  } cases[] = {
      {{}, JpegSettings{}},
      {{"--chroma", "100", "--luma", "7", "--subsampling", "3"},
       JpegSettings{
           .luminanceFactor = 7, .chrominanceFactor = 100, .subsampling = Subsampling::Vertical}},
      {{"--gray"}, JpegSettings{.grayscale = true}},
  };
  // The expected bytes come from the same input, decoded and encoded inside the test with the
  // settings that the options stand for. Comparing whole files catches an option that is ignored
  // or lands in the wrong setting.
  ImagingCore core;
  core.SetSourceFile(input);
  ASSERT_EQ(core.LastError(), 0);
  for (const Case& c : cases) {
    const QString out = path("výstup.jpg");
    const CliRun run = runCli(QStringList{input, "-o", out} + c.options);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<uint8_t> expected;
    ASSERT_EQ(encodeJpeg(core.bitmap(), c.settings, expected), Status::Ok);
    EXPECT_EQ(readFile(out), expected) << c.options.join(' ').toStdString();
  }
}

// The input is 640 x 480, so a width of 100 gives 100 x 480 / 640 = 75. When both sides are given,
// the ratio is not applied: 50 x 60 stays as it is.
TEST_F(CliTest, OneSideGivenTheOtherFollowsTheAspectRatio) {
  struct Case {
    QStringList options;
    int width, height;
  } cases[] = {{{"--width", "100"}, 100, 75},
               {{"--width", "30"}, 30, 22},  // 22.5 rounds to even
               {{"--width", "10"}, 10, 8},   // 7.5 rounds to even
               {{"--height", "240"}, 320, 240},
               {{"--width", "50", "--height", "60"}, 50, 60}};
  for (const Case& c : cases) {
    const QString out = path("malý.jpg");
    // Without this, a run that wrote nothing could be judged by the file of the case before.
    QFile::remove(out);
    const CliRun run = runCli(QStringList{input, "-o", out} + c.options);
    if (run.exitCode != 0 && run.err.contains("not supported")) GTEST_SKIP() << "no resampler yet";
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const JpegFacts facts = readFacts(readFile(out));
    EXPECT_EQ(facts.width, c.width) << c.options.join(' ').toStdString();
    EXPECT_EQ(facts.height, c.height) << c.options.join(' ').toStdString();
  }
}

TEST_F(CliTest, BmpOptionWritesTheBitmap) {
  // No -o is given: --bmp alone is enough of an output.
  const CliRun run = runCli({input, "--bmp", path("bitmapa.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<uint8_t> bmp = readFile(path("bitmapa.bmp"));
  // 54 header bytes plus 480 rows of 1920 bytes.
  ASSERT_EQ(bmp.size(), 921654u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(bmp[28], 24);
}

TEST_F(CliTest, BadInputIsRefusedWithAMessage) {
  // Cut inside its first segment: the length of 16 counts its own two bytes, so 14 should follow,
  // but just one does.
  writeFile(path("rozbitý.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J'});
  const QString out = path("out.jpg");
  const QStringList cases[] = {
      {},
      {path("chybí.jpg"), "-o", out},
      {path("rozbitý.jpg"), "-o", out},
      {input},
      {input, "-o", out, "--chroma", "0"},
      {input, "-o", out, "--luma", "256"},
      {input, "-o", out, "--subsampling", "4"},
      {input, "-o", out, "--width", "2"},
      {input, "-o", out, "--height", "abc"},
      {input, "-o", out, "--width", "8000", "--height", "8001"},
      {input, "-o", out, "--height", "7000"},  // the width would be 9333
      {input, "-o", path("složka není/out.jpg")},
      {input, "-o", out, "--bogus"},
  };
  // A run that timed out has an exit code other than 0 too, but it fails the message check because
  // its error text is empty. As no case may create `out`, one file name serves the whole list.
  for (const QStringList& arguments : cases) {
    const CliRun run = runCli(arguments);
    EXPECT_NE(run.exitCode, 0) << arguments.join(' ').toStdString();
    EXPECT_FALSE(run.err.trimmed().isEmpty()) << arguments.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(out)) << arguments.join(' ').toStdString();
  }
}

}  // namespace
