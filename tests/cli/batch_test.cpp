// vorlux-cli over many pictures: naming, folders, damaged files, parallel
// jobs, what it shows and how it ends.
#include <QFile>
#include <QRegularExpression>

#include "batch_fixture.h"
#include "imaging/metrics/quality_metrics.h"

using namespace vorlux;
using jpeg_fixtures::readFile;

namespace {

// Runs whole batches and checks the files they leave, the text on both output streams and the exit
// code. A failed picture does not stop the others and gives exit code 1, while a command line that
// makes no sense gives 2 before anything is written. Several outputs are checked against an
// independent result: a direct call of the encoder, a run with one job, or metrics measured again
// here. Where a test converts the same pictures more than once, it uses separate folders or
// --overwrite, so that earlier outputs do not count as failures.
class BatchTest : public BatchFixture {};

TEST_F(BatchTest, ConvertsEveryPictureAndSkipsTheDamagedOne) {
  writePicture(inPath("léto.jpg"), 320, 200);
  writePicture(inPath("zima.png"), 64, 48, "PNG");
  writePicture(inPath("podzim.v1.bmp"), 50, 70, "BMP");
  writeDamaged(inPath("rozbitý.jpg"));
  // Neither this text file nor the picture in the subfolder enters the count of 4: other kinds of
  // file are passed over without an error, and without -r a folder is not walked deeper.
  jpeg_fixtures::writeFile(inPath("poznámky.txt"), {'a', 'b'});
  writePicture(inPath("podsložka/jaro.jpg"), 30, 30);

  const CliRun run = runCli({in, "--out-dir", out});
  EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
  // Base names kept, ".jpg" put on; nothing else left in the folder.
  EXPECT_EQ(filesIn(out), QStringList({"léto.jpg", "podzim.v1.jpg", "zima.jpg"}));
  EXPECT_EQ(pictureSize(outPath("léto.jpg")), QSize(320, 200));
  EXPECT_EQ(pictureSize(outPath("zima.jpg")), QSize(64, 48));
  EXPECT_EQ(pictureSize(outPath("podzim.v1.jpg")), QSize(50, 70));
  // Written as a save with the default settings writes it.
  const Result<DecodedPicture> source = decodePicture(readFile(inPath("zima.png")));
  // Byte equality pins the defaults: a batch without options must encode just as JpegSettings{}
  // does.
  std::vector<uint8_t> expected;
  ASSERT_EQ(encodeJpeg(source.value.bitmap, JpegSettings{}, expected).status, Status::Ok);
  EXPECT_EQ(readFile(outPath("zima.jpg")), expected);

  EXPECT_TRUE(run.err.contains(inPath("rozbitý.jpg") + ": the picture is damaged"))
      << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("4 files: 3 converted, 1 failed")) << run.out.toStdString();
  // The failure stands on standard error and again below the summary, where it is easy to find
  // after a long run.
  EXPECT_TRUE(run.out.contains("failed:\n  " + inPath("rozbitý.jpg") + ": the picture is damaged"))
      << run.out.toStdString();
}

TEST_F(BatchTest, RecursiveWalkMirrorsSubfoldersAndSkipsItsOwnOutput) {
  // The widths 40 to 43 all differ, so a picture written under another's name would show in its
  // size.
  writePicture(inPath("a.jpg"), 40, 30);
  writePicture(inPath("sub/b.png"), 41, 30, "PNG");
  writePicture(inPath("sub/hlubší složka/c.bmp"), 42, 30, "BMP");
  const QString single = dir.filePath("samotný.png");
  writePicture(single, 43, 30, "PNG");

  // Without -r the pictures below sub stay out, and a file named by itself goes directly into the
  // output folder.
  const CliRun flat = runCli({in, single, "--out-dir", out});
  EXPECT_EQ(flat.exitCode, 0) << flat.err.toStdString();
  EXPECT_EQ(filesIn(out), QStringList({"a.jpg", "samotný.jpg"}));

  // The output folder inside the input folder: a second run does not take
  // the first run's outputs for inputs.
  const QString nested = inPath("menší");
  // If the second pass walked into menší it would find the three outputs of the first and count 6
  // files. --overwrite is needed because those outputs are in place by then.
  for (int pass = 0; pass < 2; ++pass) {
    const CliRun run = runCli({"-r", in, "--out-dir", nested, "--overwrite"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("3 files: 3 converted, 0 failed")) << run.out.toStdString();
  }
  EXPECT_EQ(pictureSize(nested + "/a.jpg"), QSize(40, 30));
  EXPECT_EQ(pictureSize(nested + "/sub/b.jpg"), QSize(41, 30));
  EXPECT_EQ(pictureSize(nested + QString::fromUtf8("/sub/hlubší složka/c.jpg")), QSize(42, 30));
}

TEST_F(BatchTest, ParallelJobsWriteWhatOneJobWrites) {
  // Sizes this different make it likely that three jobs finish in another order than they start,
  // so results mixed up between jobs would show.
  const QSize sizes[] = {{640, 480}, {240, 900}, {1000, 40}, {256, 256}, {300, 200}, {500, 333}};
  for (int i = 0; i < 6; ++i)
    writePicture(inPath(QStringLiteral("p%1.jpg").arg(i)), sizes[i].width(), sizes[i].height());
  writeDamaged(inPath("p6.jpg"));
  // --target-size makes the tool find factors for each picture, so the comparison also shows that
  // the choice does not depend on what runs beside it.
  const QStringList options = {"--width", "120", "--subsampling", "1", "--target-size", "60%"};
  const CliRun one = runCli(QStringList{in, "--out-dir", out + "1", "-j", "1"} + options);
  const CliRun three = runCli(QStringList{in, "--out-dir", out + "3", "-j", "3"} + options);
  EXPECT_EQ(one.exitCode, 1);
  EXPECT_EQ(three.exitCode, 1);
  // Six of seven: p6.jpg is damaged and leaves nothing.
  ASSERT_EQ(filesIn(out + "1").size(), 6) << one.err.toStdString();
  EXPECT_EQ(filesIn(out + "3"), filesIn(out + "1"));
  for (const QString& name : filesIn(out + "1")) {
    EXPECT_EQ(readFile(out + "3/" + name), readFile(out + "1/" + name)) << name.toStdString();
    EXPECT_EQ(pictureSize(out + "1/" + name).width(), 120) << name.toStdString();
  }
}

TEST_F(BatchTest, ABarOnATerminalLinesOtherwiseNothingWhenQuiet) {
  writePicture(inPath("jedna.jpg"), 100, 80);
  writePicture(inPath("dvě.png"), 100, 80, "PNG");
  writeDamaged(inPath("tři.jpg"));

  const CliRun lines = runCli({in, "--out-dir", out});
  EXPECT_EQ(lines.exitCode, 1);
  // A converted picture's line has one arrow between the paths and one between the sizes, so two
  // pictures give 4 and the failed one adds none.
  EXPECT_EQ(lines.out.count(" -> "), 4) << lines.out.toStdString();  // path and bytes, twice
  EXPECT_TRUE(lines.out.contains(inPath("dvě.png") + " -> " + outPath("dvě.jpg") + ": "));
  // A carriage return would mean that the bar had been drawn where no terminal is.
  EXPECT_FALSE(lines.out.contains('\r'));

  const CliRun quiet = runCli({in, "--out-dir", out + "q", "-q"});
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_EQ(quiet.out, "");
  // No newline after trimming means one line at most: -q silences progress and summary, but the
  // failure is still told.
  EXPECT_EQ(quiet.err.trimmed().count('\n'), 0) << quiet.err.toStdString();
  EXPECT_TRUE(quiet.err.contains(QString::fromUtf8("tři.jpg")));

  const CliRun bar = runCliOnTerminal({in, "--out-dir", out + "t"});
  EXPECT_EQ(bar.exitCode, 1) << bar.out.toStdString();
  EXPECT_TRUE(bar.out.contains("\r[")) << bar.out.toStdString();
  // The damaged picture counts as done, or the bar would stop at 2/3.
  EXPECT_TRUE(bar.out.contains("3/3 files")) << bar.out.toStdString();
  EXPECT_FALSE(bar.out.contains(outPath("dvě.jpg"))) << "no line per picture";
  EXPECT_TRUE(bar.out.contains("3 files: 2 converted, 1 failed"));
}

// Each picture's line ends with its JPEG's figures against the picture.
TEST_F(BatchTest, MetricsCloseEachPicturesLine) {
  writePicture(inPath("léto.jpg"), 320, 200);
  writePicture(inPath("zima.png"), 64, 48, "PNG");
  const CliRun run = runCli({in, "--out-dir", out, "--metrics", "-j", "2", "--luma", "60"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  for (const QString name : {"léto", "zima"}) {
    const QString input = inPath(name + (name == "léto" ? ".jpg" : ".png"));
    // The paths are escaped because their dots would match any character. MultilineOption lets ^
    // and $ match at each line, so the picture's line is found wherever the two jobs printed it.
    const QRegularExpression line(
        "^" + QRegularExpression::escape(input + " -> " + outPath(name + ".jpg")) +
            ": .*; SSIMULACRA2 (-?\\d+\\.\\d), SSIM (\\d\\.\\d{4}), PSNR (\\d+\\.\\d{2}) dB$",
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(run.out);
    ASSERT_TRUE(match.hasMatch()) << run.out.toStdString();
    Bitmap written;
    ASSERT_EQ(decodeJpegInto(readFile(outPath(name + ".jpg")), written).status, Status::Ok);
    // Measured here from the written file against the decoded source, so the printed figures are
    // compared with a second calculation.
    const QualityMetrics quality =
        measureQuality(decodePicture(readFile(input)).value.bitmap, written).value;
    // Each tolerance is half a unit of the last digit printed: one decimal gives 0.05, four give
    // 0.00005 and two give 0.005.
    EXPECT_NEAR(match.captured(1).toDouble(), quality.ssimulacra2, 0.05) << name.toStdString();
    EXPECT_NEAR(match.captured(2).toDouble(), quality.ssim, 5e-5) << name.toStdString();
    EXPECT_NEAR(match.captured(3).toDouble(), quality.psnr, 5e-3) << name.toStdString();
  }
}

TEST_F(BatchTest, UsageErrorsDoNothingAndExitWithTwo) {
  writePicture(inPath("a.jpg"), 40, 30);
  // The rows cover a missing input, values that are missing, malformed or out of range, an option
  // without the one it needs, such as -0 without --files-from, and pairs that exclude each other,
  // such as -o with --out-dir.
  const QStringList cases[] = {
      {"--out-dir", out},
      {in, "--out-dir", out, "-j", "0"},
      {in, "--out-dir", out, "-o", dir.filePath("x.jpg")},
      {in, "--out-dir", out, "--bmp", dir.filePath("x.bmp")},
      {in, "--out-dir", out, "--preview-bmp", dir.filePath("x.bmp")},
      {in, "--out-dir", out, "--metrics", "-q"},
      {in, "--out-dir", out, "--target-size", "abc%"},
      {in, "--out-dir", out, "--chroma", "300"},
      {in, "--out-dir"},
      {in, "--out-dir", out, "-0"},
      {"--files-from", dir.filePath("seznam"), "-o", dir.filePath("x.jpg")},
      {inPath("a.jpg"), "--update", "-o", dir.filePath("x.jpg")},
  };
  for (const QStringList& arguments : cases) {
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
    EXPECT_FALSE(run.err.isEmpty());
    // A valid run would have made this folder, so its absence shows that the arguments were
    // refused before any work began.
    EXPECT_FALSE(QFileInfo::exists(out)) << arguments.join(' ').toStdString();
  }
}

}  // namespace
