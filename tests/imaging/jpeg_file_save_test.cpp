// saveJpegFile, the window's save without a preview to write: the settings reach
// the file, and a save that fails half way leaves no file and no temporary.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QTemporaryDir>
#include <csignal>

#include "imaging/imaging_context.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "jpeg_fixtures.h"

using namespace vorlux;
using namespace jpeg_fixtures;

namespace {

int filesIn(const QTemporaryDir& dir) {
  return static_cast<int>(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size());
}

TEST(JpegFileSave, WritesTheJpegWithTheChosenSettings) {
  QTemporaryDir dir;
  ImagingContext context;
  const QString target = dir.filePath(QString::fromUtf8("výstup s mezerou.JPG"));
  JpegSettings settings;
  settings.subsampling = Subsampling::Horizontal;
  ASSERT_EQ(saveJpegFile(context, smoothBitmap(64, 48), settings, target).status, Status::Ok);
  const JpegFacts facts = readFacts(readFile(target));
  EXPECT_EQ(facts.width, 64);
  EXPECT_EQ(facts.hSamp, 2);
  EXPECT_EQ(facts.vSamp, 1);
  std::vector<uint8_t> preview;
  ASSERT_EQ(encodeJpeg(smoothBitmap(64, 48), settings, preview).status, Status::Ok);
  EXPECT_EQ(readFile(target), preview);  // the file is the previewed JPEG
  EXPECT_EQ(filesIn(dir), 1);            // no temporary left behind
}

TEST(JpegFileSave, FailureHalfWayKeepsTheExistingFile) {
  QTemporaryDir dir;
  ImagingContext context;
  const QString existing = dir.filePath("existing.jpg");
  ASSERT_TRUE(writeFile(existing, {1, 2, 3, 4}));
  // The file-size limit makes the write fail after 256 bytes.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 256;  // below any JPEG's headers
  setrlimit(RLIMIT_FSIZE, &small);
  const Status failed =
      saveJpegFile(context, smoothBitmap(400, 300), JpegSettings{}, existing).status;
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(failed, Status::WriteFailed);
  EXPECT_EQ(readFile(existing), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(filesIn(dir), 1);

  EXPECT_NE(saveJpegFile(context, smoothBitmap(8, 8), JpegSettings{}, QString()).status,
            Status::Ok);
  EXPECT_EQ(saveJpegFile(context, Bitmap(), JpegSettings{}, dir.filePath("x.jpg")).status,
            Status::NoPicture);
}

}  // namespace
