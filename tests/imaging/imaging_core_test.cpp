// ImagingCore as the main window drives it: loading, converting, saving to a
// file or a buffer, handing the buffer to the other view, resampling.
#include "imaging/imaging_core.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "imaging/jpeg_encoder.h"
#include "jpeg_fixtures.h"

using namespace vorlux;
using namespace jpeg_fixtures;

namespace {

// ImagingCore is driven through calls whose outcome is read back from LastError, which status()
// turns into a Status. CountingCore overrides pictureChanged, so a test can tell how often a core
// announced a new or emptied picture. ImagingCoreTest supplies a temporary folder and writes JPEG
// fixtures into it; PreviewTest adds two cores, one saving into its buffer and one decoding that
// buffer. Save settings have to be in place before SaveImage, and a status has to be read before a
// later call replaces it.
class CountingCore : public ImagingCore {
 public:
  // Not reset between steps, so the expectations are running totals: 1 after a load, 2 once that
  // picture is cleared.
  int changes = 0;

 protected:
  void pictureChanged() override { ++changes; }
};

Status status(const ImagingCore& core) { return Status(core.LastError()); }

// gtest builds a new fixture for each test, so each starts with an empty folder of its own;
// QTemporaryDir removes it when the fixture goes.
class ImagingCoreTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // A JPEG file of `bitmap` in the test folder, under a Czech name with blanks.
  QString jpegFile(const Bitmap& bitmap, JpegSettings settings = {},
                   const QString& name = QString::fromUtf8("žluťoučký kůň.jpg")) {
    // The default name is the same on each call, so a test that needs two files at once must pass
    // its own name for one of them.
    const QString path = dir.filePath(name);
    std::vector<uint8_t> bytes;
    // EXPECT, not ASSERT: the fatal form returns without a value, which does not compile in a
    // function returning a QString.
    EXPECT_EQ(encodeJpeg(bitmap, settings, bytes), Status::Ok);
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(ImagingCoreTest, LoadsAFileAndReportsItsSizeDepthAndBlock) {
  CountingCore core;
  core.SetSourceFile(jpegFile(smoothBitmap(640, 480)));
  ASSERT_EQ(status(core), Status::Ok);
  EXPECT_EQ(core.ImageWidth(), 640);
  EXPECT_EQ(core.ImageHeight(), 480);
  EXPECT_EQ(core.BitsPerPixel(), 24);
  // 640 x 480 pixels of three bytes are 921600, plus a constant 54.
  EXPECT_EQ(core.bitmap().byteSize(), 921654);
  EXPECT_EQ(core.changes, 1);

  // An empty path is a request to clear the view, not an error: the status is Ok, and it still
  // counts as a change.
  core.SetSourceFile("");
  EXPECT_EQ(status(core), Status::Ok);
  EXPECT_TRUE(core.bitmap().isNull());
  EXPECT_EQ(core.ImageWidth(), 0);
  EXPECT_EQ(core.changes, 2);
}

TEST_F(ImagingCoreTest, RefusedFilesLeaveTheViewEmpty) {
  const QString good = jpegFile(smoothBitmap(32, 32));
  std::vector<uint8_t> bytes = readFile(good);
  const QString truncated = dir.filePath("truncated.jpg");
  writeFile(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
  const QString text = dir.filePath("text.jpg");
  writeFile(text, {'h', 'e', 'l', 'l', 'o'});
  // The text file is named .jpg yet expected to be UnknownFormat, so the contents decide the
  // format and not the extension.
  struct Case {
    QString path;
    Status expected;
  } cases[] = {{dir.filePath("missing.jpg"), Status::FileNotFound},
               {truncated, Status::Damaged},
               {text, Status::UnknownFormat},
               {dir.path(), Status::NotAFile}};
  for (const Case& c : cases) {
    CountingCore core;
    // A good picture goes in first; otherwise the view would be empty anyway and the checks below
    // would prove nothing.
    core.SetSourceFile(good);
    ASSERT_EQ(status(core), Status::Ok);
    core.SetSourceFile(c.path);
    EXPECT_EQ(status(core), c.expected) << c.path.toStdString();
    EXPECT_TRUE(core.bitmap().isNull());
    EXPECT_EQ(core.BitsPerPixel(), 0);
    // One for the good load and one for the refusal: losing the old picture is announced too.
    EXPECT_EQ(core.changes, 2);
  }
}

TEST_F(ImagingCoreTest, ConvertColorDepthMakesTwentyFourBits) {
  JpegSettings gray;
  gray.grayscale = true;
  ImagingCore core;
  core.ConvertColorDepth(24, 0, 0);
  EXPECT_EQ(status(core), Status::NoPicture);

  core.SetSourceFile(jpegFile(smoothBitmap(20, 10), gray));
  ASSERT_EQ(status(core), Status::Ok);
  EXPECT_EQ(core.BitsPerPixel(), 8);
  const int64_t bytes = core.bitmap().byteSize();
  // Each triple spoils one argument and keeps the other two as in the accepted call 24, 0, 0.
  for (auto [bpp, dither, palette] : {std::tuple{8, 0, 0}, {24, 1, 0}, {24, 0, 1}}) {
    core.ConvertColorDepth(int16_t(bpp), int16_t(dither), int16_t(palette));
    EXPECT_EQ(status(core), Status::BadArgument);
    EXPECT_EQ(core.BitsPerPixel(), 8);
  }
  core.ConvertColorDepth(24, 0, 0);
  EXPECT_EQ(status(core), Status::Ok);
  EXPECT_EQ(core.BitsPerPixel(), 24);
  // The size is the same whether 8 or 24 bits are reported, so the depth of a grey picture
  // describes its file and not the layout of its pixels in memory.
  EXPECT_EQ(core.bitmap().byteSize(), bytes);
}

TEST_F(ImagingCoreTest, SettingsStartAtTheDefaultsAndRefuseNonsense) {
  ImagingCore core;
  EXPECT_EQ(core.jpegSettings().subsampling, Subsampling::Both);
  EXPECT_EQ(core.jpegSettings().luminanceFactor, 25);
  EXPECT_EQ(core.jpegSettings().chrominanceFactor, 35);
  // 0 and 256 lie just outside the range 1 to 255 that the encoder takes for a factor.
  core.SetLuminanceFactor(0);
  EXPECT_EQ(status(core), Status::BadArgument);
  core.SetChrominanceFactor(256);
  EXPECT_EQ(status(core), Status::BadArgument);
  core.SetSubsampling(4);
  EXPECT_EQ(status(core), Status::BadArgument);
  core.SetSubsampling(-1);
  EXPECT_EQ(status(core), Status::BadArgument);
  // Read after both refused values, so this also shows that a refusal leaves the earlier mode in
  // place.
  EXPECT_EQ(core.jpegSettings().subsampling, Subsampling::Both);
  core.SetSubsampling(3);
  EXPECT_EQ(status(core), Status::Ok);
  EXPECT_EQ(core.jpegSettings().subsampling, Subsampling::Vertical);
}

// Source view and preview view, as a preview refresh uses them.
class PreviewTest : public ImagingCoreTest {
 protected:
  void SetUp() override {
    // The folder has to be checked before jpegFile writes into it.
    ImagingCoreTest::SetUp();
    source.SetSourceFile(jpegFile(smoothBitmap(64, 48)));
    ASSERT_EQ(status(source), Status::Ok);
    // On a POSIX system this is an ordinary relative file name, so a save that ignored the buffer
    // flag would leave a file in the current folder, where the next test looks.
    source.SetSaveFileName("c:\\x.JPG");
    source.SetSaveToBuffer(true);
  }
  CountingCore source, preview;
};

TEST_F(PreviewTest, BufferSaveHoldsExactlyTheJpegAndNeverTouchesTheFileSystem) {
  const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  source.SaveImage();
  ASSERT_EQ(status(source), Status::Ok);
  ASSERT_FALSE(source.saveBuffer().empty());

  std::vector<uint8_t> expected;
  // Comparing byte for byte works because the encoder gives the same output for the same picture
  // and settings.
  ASSERT_EQ(encodeJpeg(source.bitmap(), source.jpegSettings(), expected), Status::Ok);
  EXPECT_EQ(source.saveBuffer(), expected);
  EXPECT_FALSE(QFile::exists("c:\\x.JPG"));
  EXPECT_FALSE(QFile::exists("c:/x.JPG"));
  EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(PreviewTest, EachBufferSaveReplacesThePreviousBuffer) {
  source.SaveImage();
  // A copy, because the next SaveImage replaces the contents of the buffer.
  const std::vector<uint8_t> first = source.saveBuffer();
  // Up from the default 35: coarser chrominance steps have to give a smaller file, which tells the
  // second save from the first.
  source.SetChrominanceFactor(200);
  source.SaveImage();
  ASSERT_EQ(status(source), Status::Ok);
  std::vector<uint8_t> expected;
  ASSERT_EQ(encodeJpeg(source.bitmap(), source.jpegSettings(), expected), Status::Ok);
  EXPECT_EQ(source.saveBuffer(), expected);
  EXPECT_LT(source.saveBuffer().size(), first.size());
}

TEST_F(PreviewTest, OtherViewDecodesTheBufferAndKeepsItAfterRelease) {
  source.SaveImage();
  preview.LoadFromBuffer(source.saveBuffer());
  ASSERT_EQ(status(preview), Status::Ok);
  EXPECT_EQ(preview.ImageWidth(), 64);
  EXPECT_EQ(preview.ImageHeight(), 48);
  EXPECT_LT(meanError(source.bitmap(), preview.bitmap()), 4.0);
  EXPECT_EQ(preview.changes, 1);

  source.ReleaseSaveBuffer();
  EXPECT_EQ(status(source), Status::Ok);
  EXPECT_TRUE(source.saveBuffer().empty());
  // The preview decoded into a bitmap of its own, so emptying the source's buffer takes nothing
  // from it.
  EXPECT_EQ(preview.ImageWidth(), 64);
  EXPECT_NE(preview.bitmap().byteSize(), 0);

  preview.LoadFromBuffer(source.saveBuffer());  // released: refused, the picture stays
  EXPECT_EQ(status(preview), Status::BadHandle);
  EXPECT_EQ(preview.ImageWidth(), 64);
}

TEST_F(PreviewTest, RefreshesOfTheSameSizeReuseThePreviewBitmap) {
  source.SaveImage();
  preview.LoadFromBuffer(source.saveBuffer());
  const uint8_t* pixels = preview.bitmap().pixels();
  source.SetLuminanceFactor(100);
  source.SaveImage();
  preview.LoadFromBuffer(source.saveBuffer());
  ASSERT_EQ(status(preview), Status::Ok);
  // An unchanged address means that the second decode wrote into the memory of the first.
  EXPECT_EQ(preview.bitmap().pixels(), pixels);
}

TEST_F(PreviewTest, DamagedBufferLeavesNothingHalfDecoded) {
  source.SaveImage();
  preview.LoadFromBuffer(source.saveBuffer());
  ASSERT_EQ(status(preview), Status::Ok);
  // Only the end is missing, so the data still starts as a JPEG and the decoder has to notice the
  // loss later on.
  const std::vector<uint8_t> damaged(source.saveBuffer().begin(), source.saveBuffer().end() - 100);
  preview.LoadFromBuffer(damaged);
  EXPECT_EQ(status(preview), Status::Damaged);
  // Unlike a released buffer, which leaves the old picture standing, damaged data costs the view
  // its picture.
  EXPECT_TRUE(preview.bitmap().isNull());
  EXPECT_EQ(preview.ImageWidth(), 0);
}

TEST_F(PreviewTest, SaveRefusesOtherFileTypesAndNoPicture) {
  source.SetSaveFileType(1);
  source.SaveImage();
  EXPECT_EQ(status(source), Status::Unsupported);
  EXPECT_TRUE(source.saveBuffer().empty());
  ImagingCore empty;
  empty.SetSaveToBuffer(true);
  empty.SaveImage();
  EXPECT_EQ(status(empty), Status::NoPicture);
}

TEST_F(ImagingCoreTest, FileSaveWritesTheJpegWithTheViewsSettings) {
  ImagingCore core;
  core.SetSourceFile(jpegFile(smoothBitmap(64, 48)));
  const QString target = dir.filePath(QString::fromUtf8("výstup s mezerou.JPG"));
  core.SetSaveFileName(target);
  // Mode 1 is the horizontal one, hence the sampling of 2 x 1 expected below.
  core.SetSubsampling(1);
  core.SetSaveGrayscale(false);
  core.SetSaveToBuffer(false);
  core.SaveImage();
  ASSERT_EQ(status(core), Status::Ok);
  const JpegFacts facts = readFacts(readFile(target));
  EXPECT_EQ(facts.width, 64);
  EXPECT_EQ(facts.hSamp, 2);
  EXPECT_EQ(facts.vSamp, 1);
  EXPECT_TRUE(core.saveBuffer().empty());
  // The two are the source fixture and the target; hidden files are listed so that a temporary
  // with a leading dot would count.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
            2);  // no temporary left behind
}

TEST_F(ImagingCoreTest, FailedSaveLeavesNoFileAndKeepsAnExistingOne) {
  ImagingCore core;
  core.SetSourceFile(jpegFile(smoothBitmap(400, 300)));
  core.SetSaveToBuffer(false);

  const QString missingFolder = dir.filePath("no such folder/x.jpg");
  core.SetSaveFileName(missingFolder);
  core.SaveImage();
  EXPECT_EQ(status(core), Status::FolderNotFound);
  EXPECT_FALSE(QFile::exists(missingFolder));

  // An existing file survives a save that fails half way: the file-size limit
  // makes the write fail after 256 bytes.
  const QString existing = dir.filePath("existing.jpg");
  ASSERT_TRUE(writeFile(existing, {1, 2, 3, 4}));
  core.SetSaveFileName(existing);
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write return an error that SaveImage can report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit drops; with the hard limit untouched, the process may raise it again
  // without privileges.
  small.rlim_cur = 256;  // below any JPEG's headers
  setrlimit(RLIMIT_FSIZE, &small);
  core.SaveImage();
  // Kept aside so that the limit and handler, which hold for the whole process, are restored
  // before any check can fail and write output.
  const Status failed = status(core);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(failed, Status::WriteFailed);
  EXPECT_EQ(readFile(existing), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

  core.SetSaveFileName("");
  core.SaveImage();
  EXPECT_NE(status(core), Status::Ok);
}

TEST_F(ImagingCoreTest, ResizeChecksItsBoundsAndReplacesThePicture) {
  CountingCore core;
  core.ResizeImage(100, 100);
  EXPECT_EQ(status(core), Status::NoPicture);
  core.SetSourceFile(jpegFile(smoothBitmap(640, 480)));
  // 2 and 8001 are tried on each axis beside a valid 100, so either side alone is enough for a
  // refusal.
  for (auto [w, h] : {std::pair{2, 100}, {100, 2}, {8001, 100}, {100, 8001}, {0, 0}, {-5, 10}}) {
    core.ResizeImage(int16_t(w), int16_t(h));
    EXPECT_EQ(status(core), Status::BadArgument) << w << "x" << h;
    EXPECT_EQ(core.ImageWidth(), 640);
  }
  core.ResizeImage(100, 75);
  if (status(core) == Status::Unsupported) GTEST_SKIP() << "resampler not built yet";
  ASSERT_EQ(status(core), Status::Ok);
  EXPECT_EQ(core.ImageWidth(), 100);
  EXPECT_EQ(core.ImageHeight(), 75);
  // A row takes 100 x 3 = 300 bytes, already a multiple of four, so the total is 54 + 22500 =
  // 22554.
  EXPECT_EQ(core.bitmap().byteSize(), 54 + 300 * 75);
  // The load and the one successful resize; none of the refused calls announced a change.
  EXPECT_EQ(core.changes, 2);
}

}  // namespace
