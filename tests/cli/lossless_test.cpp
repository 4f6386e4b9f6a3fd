// vorlux-cli --lossless: the coefficients written again, the pixels exactly
// those of the source, its orientation kept, other pictures refused.
#include <QFile>
#include <cstring>
#include <string>

#include "batch_fixture.h"
#include "exif_builder.h"
#include "imaging/imaging_context.h"
#include "imaging/jpeg/jpeg_lossless.h"

using namespace vorlux;
using jpeg_fixtures::readFile;
using jpeg_fixtures::writeFile;

namespace {

// The file's pixels as the program shows them (turned as its Exif says).
Bitmap storedPixels(const std::vector<uint8_t>& jpeg) {
  Bitmap bitmap;
  EXPECT_EQ(decodeJpegInto(jpeg, bitmap).status, Status::Ok);
  return bitmap;
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
  // Two empty bitmaps agree in width and height, so without the isNull() test a pair of them would
  // pass as the same picture.
  if (a.width() != b.width() || a.height() != b.height() || a.isNull()) return false;
  // Rows are compared one at a time and only over their pixels, three bytes each: a row 77 wide is
  // compared over 231 bytes, and anything stored after it does not count.
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 3) != 0) return false;
  return true;
}

std::string textOf(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class LosslessTest : public BatchFixture {
 protected:
  // A camera-like file: libjpeg without optimised codes, Exif (orientation
  // 6, a thumbnail) and XMP saying so too.
  std::vector<uint8_t> cameraJpeg() {
    // Neither side fills whole blocks: with chroma halved across, 203 is 12 * 16 + 11 and 77 is 9
    // * 8 + 5, so the right and bottom edges are covered too.
    const std::vector<uint8_t> jpeg = jpeg_fixtures::libjpegEncode(
        jpeg_fixtures::smoothBitmap(203, 77), {.quality = 93, .optimize = false, .hSamp = 2});
    // The tests index the payloads read back by this order: Exif first, XMP second.
    return withApp1(jpeg, {exifPayload(exif.tiff), xmp()});
  }
  static std::vector<uint8_t> xmp() {
    // The zero byte is added as a character of its own, because a literal converted to std::string
    // ends at its first zero.
    const std::string text = std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
                             "<rdf:Description tiff:Orientation=\"6\"/>";
    return {text.begin(), text.end()};
  }
  const ExifFixture exif = buildExif({.orientation = 6});
};

TEST_F(LosslessTest, BatchKeepsPixelsAndOrientationAndTheSmallerBytes) {
  const std::vector<uint8_t> camera = cameraJpeg();
  writeFile(inPath("fotoaparát.jpg"), camera);
  // Rewritten without loss once already: nothing left to gain.
  writePicture(inPath("optimální.jpg"), 64, 48);
  std::vector<uint8_t> optimal;
  ASSERT_EQ(
      optimiseJpegLosslessly(ImagingContext(), readFile(inPath("optimální.jpg")), optimal).status,
      Status::Ok);
  // The rewritten bytes replace the input, so the batch run below starts from a file that has had
  // its gain already.
  writeFile(inPath("optimální.jpg"), optimal);
  writePicture(inPath("obrázek.png"), 64, 48, "PNG");

  const CliRun bare = runCli({in, "--out-dir", out, "--lossless", "-j", "2"});
  // The PNG found in the folder is skipped and the run still succeeds; named as an argument, it
  // makes the run end with 2, as the last test checks.
  ASSERT_EQ(bare.exitCode, 0) << bare.err.toStdString();
  EXPECT_EQ(filesIn(out),
            QStringList({QString::fromUtf8("fotoaparát.jpg"), QString::fromUtf8("optimální.jpg")}))
      << "a folder's other pictures are left out";
  EXPECT_TRUE(bare.out.contains("skipped:\n  " + inPath("obrázek.png") +
                                ": no JPEG, and --lossless takes only those"))
      << bare.out.toStdString();
  const std::vector<uint8_t> rewritten = readFile(outPath("fotoaparát.jpg"));
  EXPECT_LT(rewritten.size(), camera.size());
  // Both are compared as shown, so a lost orientation fails here as well: one would be 77 by 203,
  // the other 203 by 77.
  EXPECT_TRUE(samePixels(storedPixels(rewritten), storedPixels(camera)));
  // Without --keep-metadata the orientation still travels, alone.
  auto payloads = app1Payloads(rewritten);
  // One payload means that the XMP was dropped.
  ASSERT_EQ(payloads.size(), 1u);
  // The first 6 bytes are "Exif" and two zeros; the structure that readOrientation expects starts
  // after them.
  EXPECT_EQ(readOrientation({payloads[0].begin() + 6, payloads[0].end()}), 6);
  EXPECT_EQ(pictureSize(outPath("fotoaparát.jpg")), QSize(77, 203)) << "shown turned, as before";
  // The whole file is compared, not its pixels: with no gain the output has to be the input byte
  // for byte.
  EXPECT_EQ(readFile(outPath("optimální.jpg")), readFile(inPath("optimální.jpg")));
  EXPECT_TRUE(bare.out.contains("kept the source's bytes: the lossless rewrite is not smaller"))
      << bare.out.toStdString();

  // The first run has already written a file of this name to the output folder, hence --overwrite.
  const CliRun kept = runCli(
      {inPath("fotoaparát.jpg"), "--out-dir", out, "--lossless", "--keep-metadata", "--overwrite"});
  ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
  const std::vector<uint8_t> withMetadata = readFile(outPath("fotoaparát.jpg"));
  EXPECT_TRUE(samePixels(storedPixels(withMetadata), storedPixels(camera)));
  payloads = app1Payloads(withMetadata);
  ASSERT_EQ(payloads.size(), 2u);
  const std::vector<uint8_t> tiff(payloads[0].begin() + 6, payloads[0].end());
  // The stored pixels are not turned here, so the 6 has to stay; reset to 1, as is done for a
  // recompressed upright picture, the photo would be shown lying on its side.
  EXPECT_EQ(readOrientation(tiff), 6);
  EXPECT_EQ(readNextDirectory(tiff), 0u) << "no thumbnail";
  EXPECT_EQ(readExifDate(tiff), exif.originalDate);
  // The XMP has to arrive unchanged, with its own orientation of 6 still in step with the Exif.
  EXPECT_EQ(textOf(payloads[1]), textOf(xmp()));
}

TEST_F(LosslessTest, SingleFileWritesTheSameCoefficients) {
  // No Exif or XMP is added to this file, so dropped metadata cannot account for the smaller size
  // expected below.
  const std::vector<uint8_t> camera = jpeg_fixtures::libjpegEncode(
      jpeg_fixtures::smoothBitmap(120, 90), {.quality = 80, .progressive = true});
  writeFile(inPath("a.jpg"), camera);
  const CliRun run = runCli({inPath("a.jpg"), "-o", inPath("b.jpg"), "--lossless"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<uint8_t> rewritten = readFile(inPath("b.jpg"));
  EXPECT_LT(rewritten.size(), camera.size());
  EXPECT_TRUE(samePixels(storedPixels(rewritten), storedPixels(camera)));
}

TEST_F(LosslessTest, OptionsThatChangePixelsAndOtherFormatsAreUsageErrors) {
  writeFile(inPath("a.jpg"), cameraJpeg());
  writePicture(inPath("b.png"), 32, 32, "PNG");
  // Each case holds a valid JPEG and exactly one thing that --lossless cannot accept, so the
  // message has to name that one.
  const struct {
    QStringList arguments;
    const char* message;
  } cases[] = {
      {{inPath("a.jpg"), "--luma", "5"}, "--luma"},
      {{inPath("a.jpg"), "--chroma", "5"}, "--chroma"},
      {{inPath("a.jpg"), "--subsampling", "0"}, "--subsampling"},
      {{inPath("a.jpg"), "--gray"}, "--gray"},
      {{inPath("a.jpg"), "--width", "100"}, "--width"},
      {{inPath("a.jpg"), "--target-size", "50%"}, "--target-size"},
      {{inPath("a.jpg"), inPath("b.png")}, "is not one"},
  };
  for (const auto& c : cases) {
    const CliRun batch = runCli(c.arguments + QStringList{"--out-dir", out, "--lossless"});
    EXPECT_EQ(batch.exitCode, 2) << c.message;
    EXPECT_TRUE(batch.err.contains(c.message)) << batch.err.toStdString();
  }
  // Checked after all the cases: the arguments are refused before anything is written, even for
  // a.jpg in the last case, which could have been rewritten on its own.
  EXPECT_TRUE(filesIn(out).isEmpty());
  // With -o instead of --out-dir the refusal has a wording of its own, but the same exit code.
  const CliRun single = runCli({inPath("b.png"), "-o", outPath("b.jpg"), "--lossless"});
  EXPECT_EQ(single.exitCode, 2);
  EXPECT_TRUE(single.err.contains("--lossless takes JPEG files only")) << single.err.toStdString();
  EXPECT_FALSE(QFile::exists(outPath("b.jpg")));
}

}  // namespace
