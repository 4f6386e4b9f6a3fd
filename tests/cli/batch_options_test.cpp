// vorlux-cli batch options: what may be overwritten, --target-size,
// --never-larger and --keep-metadata.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <random>

#include "batch_fixture.h"
#include "exif_builder.h"

using namespace vorlux;
using jpeg_fixtures::readFile;
using jpeg_fixtures::writeFile;

namespace {

// Runs the command-line tool on small pictures made for each test and checks its exit code, its
// messages and the bytes on disk. Some tests guard what a run may write over: its own inputs,
// older files, read-only files, one name wanted by two inputs. The others check results by a
// second route, encoding again with the factors the tool printed or reading metadata and colour
// profile back out of the written file. Runs inside one test mostly share an output folder, so a
// later run needs --overwrite or a removed file to get past an earlier result.
class BatchOptionsTest : public BatchFixture {
 protected:
  // A picture with fine detail, whose size depends clearly on the factors.
  void writeDetailedJpeg(const QString& path, int width, int height, int quality = 92) {
    Bitmap bitmap;
    // A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_EQ(Bitmap::create(width, height, bitmap), Status::Ok);
    // The fixed seed gives the same noise each time, so the sizes the tests compare do not vary
    // from run to run.
    std::mt19937 random(7);
    // Three bytes a pixel. A sine of 60 about 128 plus noise of 0 to 39 stays between 68 and 227,
    // so the cast to uint8_t does not wrap.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * 3; ++x)
        bitmap.row(y)[x] =
            uint8_t(128 + 60 * std::sin(x * 0.07 + y * 0.05) + double(random() % 40));
    writeFile(path, jpeg_fixtures::libjpegEncode(bitmap, {.quality = quality}));
  }
};

// Only a.jpg can collide with its own output: b.png becomes b.jpg, which is not among the inputs
// named. So each round converts one picture and refuses one, and --overwrite lets the second round
// replace the b.jpg that the first left in the same folder.
TEST_F(BatchOptionsTest, AnInputIsNeverOverwrittenEvenWithOverwrite) {
  writePicture(inPath("a.jpg"), 60, 40);
  writePicture(inPath("b.png"), 60, 40, "PNG");
  const std::vector<uint8_t> original = readFile(inPath("a.jpg"));
  // The same folder, through a symbolic link, and a hard link to the input.
  const QString linkedFolder = dir.filePath("odkaz");
  ASSERT_TRUE(QFile::link(in, linkedFolder));
  QDir().mkpath(out);
  // link() makes no folders, hence the mkpath before it. The two paths have nothing in common that
  // a comparison of names could catch; only the identity of the file shows that the output is the
  // input.
  ASSERT_EQ(::link(QFile::encodeName(inPath("a.jpg")).constData(),
                   QFile::encodeName(outPath("a.jpg")).constData()),
            0);
  for (const QString& target : {in, linkedFolder, out}) {
    const CliRun run = runCli(
        {inPath("a.jpg"), inPath("b.png"), "--out-dir", target, "--overwrite", "--luma", "200"});
    EXPECT_EQ(run.exitCode, 1) << target.toStdString();
    EXPECT_TRUE(run.err.contains("inputs are never overwritten")) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("2 files: 1 converted, 1 failed")) << run.out.toStdString();
  }
  // Checked after all three rounds. A write into the hard link would change these bytes too, as
  // both names share one file.
  EXPECT_EQ(readFile(inPath("a.jpg")), original);
}

TEST_F(BatchOptionsTest, AnExistingOutputOnlyWithOverwriteAndNoOutputTwice) {
  writePicture(inPath("a.jpg"), 60, 40);
  // The widths 61 and 62 show later which of the two sources was written to dvojče.jpg.
  writePicture(inPath("dvojče.png"), 61, 40, "PNG");
  writePicture(inPath("dvojče.bmp"), 62, 40, "BMP");
  QDir().mkpath(out);
  writeFile(outPath("a.jpg"), {'o', 'l', 'd'});

  // Both refusals happen in this one run, yet the remaining picture is still converted: a refused
  // output costs the batch its exit code, not its other pictures.
  const CliRun kept = runCli({in, "--out-dir", out});
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_EQ(readFile(outPath("a.jpg")), std::vector<uint8_t>({'o', 'l', 'd'}));
  EXPECT_TRUE(kept.err.contains("exists; --overwrite replaces it")) << kept.err.toStdString();
  // Two inputs with one base name: the first (in name order) gets the name.
  EXPECT_TRUE(kept.err.contains("is also the output of \"" + inPath("dvojče.bmp")))
      << kept.err.toStdString();
  // ".bmp" sorts before ".png", so the picture 62 wide is the one written.
  EXPECT_EQ(pictureSize(outPath("dvojče.jpg")), QSize(62, 40));

  // a.jpg is named alone, because the whole folder would bring back the clash of the dvojče pair
  // and the exit code would stay 1.
  const CliRun replaced = runCli({inPath("a.jpg"), "--out-dir", out, "--overwrite"});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
  EXPECT_EQ(pictureSize(outPath("a.jpg")), QSize(60, 40));
}

TEST_F(BatchOptionsTest, ReadOnlyOutputsAndPipesAreReportedNotWaitedFor) {
  writePicture(inPath("a.jpg"), 60, 40);
  // Opening a pipe for reading waits until a writer comes, and none does here. The tool has to
  // look at the kind of file first, or this test would hang.
  ASSERT_EQ(::mkfifo(QFile::encodeName(inPath("roura.jpg")).constData(), 0600), 0);
  QDir().mkpath(out);
  writeFile(outPath("a.jpg"), {'o', 'l', 'd'});
  // --overwrite permits replacing a file, but not one whose write permission is gone; the old
  // bytes must survive both runs below.
  QFile::setPermissions(outPath("a.jpg"), QFile::ReadOwner | QFile::ReadGroup);

  const CliRun batch = runCli({in, inPath("roura.jpg"), "--out-dir", out, "--overwrite"});
  EXPECT_EQ(batch.exitCode, 1);
  EXPECT_TRUE(batch.out.contains(inPath("a.jpg") + ": cannot write \"" + outPath("a.jpg") +
                                 "\": the output file or its folder is read-only"))
      << batch.out.toStdString();
  EXPECT_TRUE(batch.out.contains(inPath("roura.jpg") + ": the path names no regular file"))
      << batch.out.toStdString();
  EXPECT_EQ(readFile(outPath("a.jpg")), std::vector<uint8_t>({'o', 'l', 'd'}));

  // The form with -o is held to the same rule, here with its message on standard error.
  const CliRun single = runCli({inPath("a.jpg"), "-o", outPath("a.jpg")});
  EXPECT_EQ(single.exitCode, 1);
  EXPECT_TRUE(single.err.contains("read-only")) << single.err.toStdString();
  EXPECT_EQ(readFile(outPath("a.jpg")), std::vector<uint8_t>({'o', 'l', 'd'}));
}

TEST_F(BatchOptionsTest, TargetSizeUsesTheFactorsItPrintsAndFits) {
  writeDetailedJpeg(inPath("detail.jpg"), 400, 300);
  const qint64 sourceBytes = QFileInfo(inPath("detail.jpg")).size();
  // Captures the chroma factor, the luma factor and the sampling, which are fed to the encoder
  // again further down.
  const QRegularExpression factors(
      "factors used: chroma ([0-9.]+), luma ([0-9.]+), sampling (4:[42]:[420]); SSIMULACRA2");
  // The percentages are of the source file's size, rounded down to whole bytes: 40% of 50,001
  // bytes gives a limit of 20,000.
  const struct {
    QStringList options;
    qint64 limit;
    const char* sampling;  // the one named, or null
  } cases[] = {
      {{"--target-size", "40%"}, sourceBytes * 40 / 100, nullptr},
      {{"--target-size", QString::number(sourceBytes / 5)}, sourceBytes / 5, nullptr},
      {{"--target-size", QString::number(sourceBytes / 4), "--chroma", "100", "--luma", "20"},
       sourceBytes / 4,
       nullptr},
      {{"--target-size", "30%", "--subsampling", "3"}, sourceBytes * 30 / 100, "4:4:0"},
      {{"--target-size", "30%", "--gray", "--subsampling", "0"}, sourceBytes * 30 / 100, "4:4:4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    // These runs pass no --overwrite, so the previous case's file would make this one fail.
    QFile::remove(outPath("detail.jpg"));
    const CliRun run = runCli(QStringList{in, "--out-dir", out} + c.options);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto match = factors.match(run.out);
    ASSERT_TRUE(match.hasMatch()) << run.out.toStdString();
    if (c.sampling) {
      EXPECT_EQ(match.captured(3), QLatin1String(c.sampling));
    }
    const std::vector<uint8_t> written = readFile(outPath("detail.jpg"));
    // With a limit of 20,000 bytes the file must have 10,001 to 20,000. The upper bound is the
    // promise; the lower one catches a choice of factors much coarser than needed.
    EXPECT_LE(qint64(written.size()), c.limit);
    EXPECT_GT(qint64(written.size()), c.limit / 2) << "far finer factors would fit";
    // The file is the encoding with the printed factors.
    const Result<DecodedPicture> source = decodePicture(readFile(inPath("detail.jpg")));
    // The bytes can be equal only if the printed factors reproduce the ones used, so a figure
    // rounded too far for display would show up here.
    std::vector<uint8_t> expected;
    JpegSettings settings =
        printedFactors(match.captured(1), match.captured(2), samplingNamed(match.captured(3)));
    // The printed line does not say whether the picture is gray, so that is taken from the
    // options.
    settings.grayscale = c.options.contains("--gray");
    ASSERT_EQ(encodeJpeg(source.value.bitmap, settings, expected).status, Status::Ok);
    EXPECT_EQ(written, expected);
  }

  // --overwrite keeps the last case's output from being the reason for the failure, so the message
  // has to come from the size.
  const CliRun unreachable = runCli({in, "--out-dir", out, "--target-size", "300", "--overwrite"});
  EXPECT_EQ(unreachable.exitCode, 1);
  EXPECT_TRUE(unreachable.err.contains("cannot fit in 300 bytes")) << unreachable.err.toStdString();
}

TEST_F(BatchOptionsTest, NeverLargerKeepsTheBytesOfASmallerJpegSource) {
  // Quality 30 makes a small source, on which factors of 1 then spend more bytes than it has
  // itself.
  writeDetailedJpeg(inPath("malá.jpg"), 200, 150, 30);
  writePicture(inPath("obrázek.png"), 200, 150, "PNG");
  const std::vector<uint8_t> source = readFile(inPath("malá.jpg"));
  const QStringList fine = {"--luma", "1", "--chroma", "1"};

  // First without --never-larger, to prove that the fresh encoding really is larger. Otherwise the
  // next run could pass without the option doing anything.
  const CliRun plain = runCli(QStringList{inPath("malá.jpg"), "--out-dir", out} + fine);
  ASSERT_EQ(plain.exitCode, 0);
  ASSERT_GT(readFile(outPath("malá.jpg")).size(), source.size())
      << "the case needs a larger result";

  const CliRun kept =
      runCli(QStringList{in, "--out-dir", out, "--never-larger", "--overwrite"} + fine);
  ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
  // Byte equality, not just an equal size, shows that the source itself was put out.
  EXPECT_EQ(readFile(outPath("malá.jpg")), source);
  EXPECT_TRUE(kept.out.contains(QString::fromUtf8("malá.jpg: ")) &&
              kept.out.contains("kept the source's bytes"))
      << kept.out.toStdString();
  EXPECT_EQ(kept.out.count("kept the source's bytes"), 1) << "a PNG source is no JPEG to keep";

  // Resampled, the source is not the same picture and cannot stand in.
  const CliRun resized = runCli(QStringList{inPath("malá.jpg"), "--out-dir", out, "--never-larger",
                                            "--overwrite", "--width", "190"} +
                                fine);
  ASSERT_EQ(resized.exitCode, 0);
  // The source's own bytes would be 200 wide, so 190 shows that a new encoding was written.
  EXPECT_EQ(pictureSize(outPath("malá.jpg")).width(), 190);
}

// A small RGB colour profile: an ICC header and no tags.
std::vector<uint8_t> rgbProfile() {
  // An ICC header has 128 bytes and a tag count of 4 bytes follows, zero here: 132 in all.
  std::vector<uint8_t> icc(132, 0);
  // The profile's size stands big-endian in the first four bytes, so 132 fits into the last of
  // them.
  icc[3] = 132;
  // Offset 16 holds the colour space, offset 36 the signature that marks the bytes as an ICC
  // profile.
  std::memcpy(&icc[16], "RGB ", 4);
  std::memcpy(&icc[36], "acsp", 4);
  return icc;
}

// The colour profile in a JPEG's APP2 "ICC_PROFILE" markers, joined.
std::vector<uint8_t> colourProfileIn(const std::vector<uint8_t>& jpeg) {
  std::vector<uint8_t> icc;
  // Starts after the two bytes of SOI and hops from marker to marker. It stops at 0xDA, the start
  // of scan, since compressed data follow there and have no lengths to hop by.
  for (size_t pos = 2; pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA;) {
    // Big-endian, counting its own two bytes but not the two of the marker.
    const size_t length = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
    // The 12 bytes compared take in the closing NUL. Two more, the chunk's number and the count of
    // chunks, precede the data, hence 14. A profile of 132 bytes in one chunk has length 2 + 14 +
    // 132 = 148, and the range from pos + 18 to pos + 150 is just those 132.
    if (jpeg[pos + 1] == 0xE2 && std::memcmp(&jpeg[pos + 4], "ICC_PROFILE", 12) == 0)
      icc.insert(icc.end(), jpeg.begin() + std::ptrdiff_t(pos + 4 + 14),
                 jpeg.begin() + std::ptrdiff_t(pos + 2 + length));
    pos += 2 + length;
  }
  return icc;
}

TEST_F(BatchOptionsTest, KeepMetadataCarriesUprightExifAndXmpTheProfileAlwaysTravels) {
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(
      encodeJpeg(jpeg_fixtures::smoothBitmap(40, 20), JpegSettings{}, jpeg, rgbProfile()).status,
      Status::Ok);
  // Tries the reader above on a known JPEG before its answers about the outputs are relied on.
  ASSERT_EQ(colourProfileIn(jpeg), rgbProfile());
  // Orientation 6 asks for a quarter turn clockwise on display, so the stored 40 x 20 is seen as
  // 20 x 40.
  const ExifFixture exif = buildExif({.bigEndian = true, .orientation = 6});
  // The NUL that ends the identifier is added as a char, because a NUL inside the literal would
  // cut the string short there.
  const std::string xmpText = std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
                              "<rdf:Description tiff:Orientation=\"6\"/>";
  const std::vector<uint8_t> xmp(xmpText.begin(), xmpText.end());
  writeFile(inPath("na výšku.jpg"), withApp1(jpeg, {exifPayload(exif.tiff), xmp}));

  const CliRun bare = runCli({in, "--out-dir", out});
  ASSERT_EQ(bare.exitCode, 0) << bare.err.toStdString();
  EXPECT_EQ(pictureSize(outPath("na výšku.jpg")), QSize(20, 40)) << "turned upright";
  // Without --keep-metadata no APP1 marker is left, but the profile stays, since the same pixel
  // values could mean other colours without it.
  EXPECT_TRUE(app1Payloads(readFile(outPath("na výšku.jpg"))).empty());
  EXPECT_EQ(colourProfileIn(readFile(outPath("na výšku.jpg"))), rgbProfile());

  const CliRun kept = runCli({in, "--out-dir", out, "--keep-metadata", "--overwrite"});
  ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
  const std::vector<uint8_t> written = readFile(outPath("na výšku.jpg"));
  EXPECT_EQ(pictureSize(outPath("na výšku.jpg")), QSize(20, 40));
  const auto payloads = app1Payloads(written);
  ASSERT_EQ(payloads.size(), 2u);
  // Skips "Exif" and two NULs; the TIFF structure, from whose start its offsets count, begins
  // after them.
  const std::vector<uint8_t> tiff(payloads[0].begin() + 6, payloads[0].end());
  // The pixels are already turned, so a 6 left here would make viewers turn them again. The XMP
  // has its own copy of the tag and must agree.
  EXPECT_EQ(readOrientation(tiff), 1);
  EXPECT_EQ(readNextDirectory(tiff), 0u) << "no thumbnail";
  // The block ends where the fixture's main data end, so the thumbnail's bytes are gone too, not
  // merely the link to them.
  EXPECT_EQ(tiff.size(), exif.endOfMainData);
  EXPECT_EQ(readExifDate(tiff), exif.originalDate);
  EXPECT_EQ(colourProfileIn(written), rgbProfile());
  EXPECT_NE(std::string(payloads[1].begin(), payloads[1].end()).find("tiff:Orientation=\"1\""),
            std::string::npos);
}

}  // namespace
