// Opening a picture file as the window and vorlux-cli do; no application object.
#include "imaging/io/picture_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "imaging/jpeg/jpeg_encoder.h"
#include "jpeg_fixtures.h"

using namespace vorlux;
using namespace jpeg_fixtures;

namespace {

// Each test gets its own temporary directory, which QTemporaryDir deletes with its contents, so
// files written by one test are never seen by the next.
class CoreApiTest : public testing::Test {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so no test writes to a directory
  // that could not be made.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // The name is read as UTF-8, so accented letters in a literal reach the file system intact.
  QString path(const char* name) { return dir.filePath(QString::fromUtf8(name)); }
  QTemporaryDir dir;
};

TEST_F(CoreApiTest, LoadPictureFileGivesTheBitmapItsDepthAndTheFileLength) {
  JpegSettings gray;
  gray.grayscale = true;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(encodeJpeg(smoothBitmap(64, 48), gray, bytes).status, Status::Ok);
  // Spaces and letters outside ASCII check that the name survives the way from QString to the
  // opened file.
  const QString file = path("šedý obrázek č. 1.jpg");
  ASSERT_TRUE(writeFile(file, bytes));

  const Result<LoadedPicture> loaded = loadPictureFile(file);
  ASSERT_EQ(loaded.status, Status::Ok);
  const LoadedPicture& picture = loaded.value;
  EXPECT_EQ(picture.bitmap.width(), 64);
  EXPECT_EQ(picture.bitmap.height(), 48);
  // A grayscale JPEG stores one 8-bit sample per pixel; the depth reported is the file's, not that
  // of the decoded bitmap.
  EXPECT_EQ(picture.fileBitsPerPixel, 8);
  EXPECT_EQ(picture.fileBytes, int64_t(bytes.size()));
}

TEST_F(CoreApiTest, LoadPictureFileRefusesAndLeavesNothingBehind) {
  std::vector<uint8_t> good;
  ASSERT_EQ(encodeJpeg(smoothBitmap(64, 48), JpegSettings{}, good).status, Status::Ok);
  // The cut keeps the first 200 bytes, so the encoded picture must be at least that long for the
  // iterator to stay in range.
  ASSERT_TRUE(writeFile(path("cut.jpg"), std::vector<uint8_t>(good.begin(), good.begin() + 200)));
  ASSERT_TRUE(writeFile(path("text.jpg"), {'h', 'e', 'l', 'l', 'o'}));
  ASSERT_TRUE(writeFile(path("empty.jpg"), {}));
  ASSERT_TRUE(writeFile(path("good.jpg"), good));
  struct Case {
    const char* name;
    Status status;
  } cases[] = {{"missing.jpg", Status::FileNotFound},
               {"cut.jpg", Status::Damaged},
               {"text.jpg", Status::UnknownFormat},
               {"empty.jpg", Status::Damaged}};
  for (const Case& c : cases) {
    const Result<LoadedPicture> picture = loadPictureFile(path(c.name));
    // The status alone is not enough: text.jpg exists and holds five bytes, yet its length must
    // still be reported as 0 once it is refused.
    EXPECT_EQ(picture.status, c.status) << c.name;
    EXPECT_TRUE(picture.value.bitmap.isNull()) << c.name;
    EXPECT_EQ(picture.value.fileBytes, 0) << c.name;
  }
}

}  // namespace
