// vorlux-cli with one picture: --info, -o, --bmp, --preview-bmp and --metrics.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cli/conversion.h"
#include "cli/options.h"
#include "cli_run.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/io/bmp_file.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/metrics/quality_metrics.h"
#include "jpeg_fixtures.h"

using namespace vorlux;
using namespace jpeg_fixtures;

namespace {

// Runs the command line tool on one picture at a time and checks its exit code, its two output
// streams and the files it leaves. SetUp gives each test a fresh temporary folder holding a
// 640x480 JPEG; the tests name their other files with path() and hand the arguments to runCli.
// Where a result can be computed directly, the library encodes, decodes or measures the same
// picture and the tool must match it, often byte for byte. The refusal tests also check that no
// output appears and that existing files keep their bytes.
class CliTest : public testing::Test {
 protected:
  // The assertions here are fatal, so a test body does not start without its input picture. The
  // name holds a space and accented letters, so each run that uses it also checks that arguments
  // and file names pass through undamaged.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    input = dir.filePath(QString::fromUtf8("vstupní obrázek.jpg"));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(encodeJpeg(smoothBitmap(640, 480), JpegSettings{}, bytes).status, Status::Ok);
    ASSERT_TRUE(writeFile(input, bytes));
  }
  QString path(const char* name) { return dir.filePath(QString::fromUtf8(name)); }
  QTemporaryDir dir;
  QString input;
};

// The line reads width, height, bits per pixel, then the size as a 24-bit bitmap file: 640 * 3 *
// 480 + 54 header bytes = 921654. A grey picture reports depth 8 but is still counted at 24 bits:
// a row of 30 * 3 = 90 bytes is padded to 92, and 92 * 20 + 54 = 1894.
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

// Refused from the markers with the reason, by --info as by a conversion,
// lossless or not.
TEST_F(CliTest, HostileJpegHeadersAreRefusedWithTheirReason) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"999 scans.jpg", handMadeJpeg(16000, 16000, kProgressive, 999, 16),
       "the progressive picture has more scans than its file size allows"},
      {"header only.jpg", handMadeJpeg(16000, 16000, kProgressive, 1, 0),
       "the picture is damaged or truncated"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(writeFile(path(c.name), c.bytes));
    // The three ways of asking must give the same reason. All cases share one out.jpg, so a file
    // left behind by one run would also fail the runs after it.
    for (const QStringList& args :
         {QStringList{"--info", path(c.name)}, QStringList{path(c.name), "-o", path("out.jpg")},
          QStringList{path(c.name), "-o", path("out.jpg"), "--lossless"}}) {
      const CliRun run = runCli(args);
      EXPECT_EQ(run.exitCode, 1) << c.name;
      EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
      EXPECT_FALSE(QFile::exists(path("out.jpg")));
    }
  }
}

// A valid file of a kind the core does not read is named as such, never
// called damaged; a truncated copy of it is damaged.
TEST_F(CliTest, KindsNotReadAreNamedAsNotSupported) {
  const QString fixtures = QStringLiteral(VORLUX_SOURCE_DIR "/tests/imaging/fixtures/decoders/");
  std::vector<uint8_t> truncated = readFile(fixtures + "rgba64.bmp");
  // Forty bytes end inside the info header, which starts at offset 14 and is at least 40 bytes
  // long. The bit depth at offset 28 survives the cut, so the tool could still see a 64-bit BMP;
  // the expected message shows that damage is reported ahead of the unsupported kind.
  truncated.resize(40);
  ASSERT_TRUE(writeFile(path("uříznutý.bmp"), truncated));
  const struct {
    QString file;
    const char* reason;
  } cases[] = {
      {fixtures + "rgba64.bmp", "not supported: 64-bit BMP"},
      {fixtures + "pal1huffmsb.bmp", "not supported: Huffman-coded BMP"},
      {fixtures + "monkey12.jpg", "not supported: 12-bit JPEG"},
      {path("uříznutý.bmp"), "the picture is damaged or truncated"},
  };
  for (const auto& c : cases) {
    QList<QStringList> runs = {{"--info", c.file}, {c.file, "-o", path("out.jpg")}};
    if (c.file.endsWith(".jpg")) runs.append({c.file, "-o", path("out.jpg"), "--lossless"});
    for (const QStringList& args : runs) {
      const CliRun run = runCli(args);
      EXPECT_EQ(run.exitCode, 1) << c.reason;
      EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
      EXPECT_FALSE(QFile::exists(path("out.jpg")));
    }
  }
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
      // the factors a target search prints
      {{"--luma", "7.25", "--chroma", "0.5"},
       JpegSettings{.luminanceFactor = 7,
                    .chrominanceFactor = 0,
                    .luminanceQuarters = 1,
                    .chrominanceQuarters = 2}},
  };
  const std::vector<uint8_t> source = readFile(input);
  const Result<DecodedPicture> picture = decodePicture(source);
  ASSERT_EQ(picture.status, Status::Ok);
  for (const Case& c : cases) {
    // The cases write to one name without removing it in between, so from the second on the run
    // also has to replace an existing -o file without being asked to. The byte comparison below
    // would expose a stale one.
    const QString out = path("výstup.jpg");
    const CliRun run = runCli(QStringList{input, "-o", out} + c.options);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<uint8_t> expected;
    ASSERT_EQ(encodeJpeg(picture.value.bitmap, c.settings, expected).status, Status::Ok);
    EXPECT_EQ(readFile(out), expected) << c.options.join(' ').toStdString();
  }
}

TEST_F(CliTest, OneSideGivenTheOtherFollowsTheAspectRatio) {
  // The source is 4:3, so a width of 100 gives 100 * 480 / 640 = 75 and a height of 240 gives 320.
  // An exact half goes to the even neighbour, which is down for 22.5 and up for 7.5; plain
  // rounding up would give 23 in the first case. With both sides given, the ratio is ignored.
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
    // Removed first, so that the size read below can only come from this run.
    QFile::remove(out);
    const CliRun run = runCli(QStringList{input, "-o", out} + c.options);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const JpegFacts facts = readFacts(readFile(out));
    EXPECT_EQ(facts.width, c.width) << c.options.join(' ').toStdString();
    EXPECT_EQ(facts.height, c.height) << c.options.join(' ').toStdString();
  }
}

TEST_F(CliTest, BmpOptionWritesTheBitmap) {
  const CliRun run = runCli({input, "--bmp", path("bitmapa.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<uint8_t> bmp = readFile(path("bitmapa.bmp"));
  ASSERT_EQ(bmp.size(), 921654u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  // Offset 28 holds the low byte of the bits per pixel field in a BMP header.
  EXPECT_EQ(bmp[28], 24);
}

// Whether `bmp` is the bitmap file of `bitmap`: its header, then its rows
// (the padding at their ends aside).
bool isBmpFileOf(const std::vector<uint8_t>& bmp, const Bitmap& bitmap) {
  const auto header = bmpFileHeader(bitmap);
  if (int64_t(bmp.size()) != bitmap.byteSize() ||
      !std::equal(header.begin(), header.end(), bmp.begin()))
    return false;
  for (int y = 0; y < bitmap.height(); ++y) {
    // Rows are compared in the order they are stored, with no flip, so row(y) has to follow the
    // file's own row order. Only 3 * width bytes count: at width 201 that is 603, and the rest of
    // the stride is padding whose content is left open.
    const uint8_t* row = bmp.data() + Bitmap::kFileHeaderBytes + y * bitmap.stride();
    if (std::memcmp(row, bitmap.row(y), size_t(3 * bitmap.width())) != 0) return false;
  }
  return true;
}

// --metrics and --preview-bmp describe the JPEG that -o writes: its length,
// its decode as the window's preview shows it, and that decode measured
// against the picture the JPEG was made from (resampled when asked).
TEST_F(CliTest, MetricsAndPreviewBitmapDescribeTheWrittenJpeg) {
  // The order matters: the checks after the loop compare entry 1, the coarse factors, with entry
  // 0, the defaults. Width 201 brings in resampling (the height becomes 150.75, so 151) and rows
  // that need padding.
  const QStringList cases[] = {
      {},
      {"--chroma", "200", "--luma", "150", "--subsampling", "0"},
      {"--gray", "--subsampling", "3"},
      {"--width", "201", "--luma", "2"},
  };
  const std::vector<uint8_t> source = readFile(input);
  ImagingContext context;
  std::vector<double> ssims, perceived;
  for (const QStringList& options : cases) {
    const std::string name = options.join(' ').toStdString();
    const QString out = path("výstup.jpg"), preview = path("náhled výstupu.bmp");
    const CliRun run =
        runCli(QStringList{input, "-o", out, "--preview-bmp", preview, "--metrics"} + options);
    ASSERT_EQ(run.exitCode, 0) << name << run.err.toStdString();

    const std::vector<uint8_t> jpeg = readFile(out);
    Bitmap decoded;
    ASSERT_EQ(decodeJpegInto(jpeg, decoded).status, Status::Ok) << name;
    EXPECT_TRUE(isBmpFileOf(readFile(preview), decoded)) << name;

    // The reference for the figures has to be the picture after grey conversion or resizing, not
    // the source file, so the same options go through the tool's own parser and preparePicture.
    // The first argument stands for the program name, and --metrics is there because an input with
    // nothing to produce is a usage error.
    const cli::ParsedCommandLine parsed =
        cli::parseCommandLine(QStringList{"vorlux-cli", input, "--metrics"} + options);
    ASSERT_TRUE(parsed.error.isEmpty()) << name;
    const cli::PreparedPicture picture =
        cli::preparePicture(context, source, parsed.options.conversion);
    ASSERT_EQ(picture.status, Status::Ok) << name;
    const QualityMetrics quality = measureQuality(picture.bitmap, decoded).value;
    const QStringList figures = run.out.trimmed().split(' ');
    ASSERT_EQ(figures.size(), 4) << run.out.toStdString();
    EXPECT_EQ(figures[0].toLongLong(), int64_t(jpeg.size())) << name;
    // Each tolerance is half a unit of the last printed digit: 5e-4 for figures with three
    // decimals, 5e-7 for the SSIM with six.
    EXPECT_NEAR(figures[1].toDouble(), quality.ssimulacra2, 5e-4) << name;
    EXPECT_NEAR(figures[2].toDouble(), quality.ssim, 5e-7) << name;
    // Two infinities cannot go through EXPECT_NEAR, since their difference is NaN and the check
    // would fail on a correct result.
    if (std::isinf(quality.psnr))
      EXPECT_TRUE(std::isinf(figures[3].toDouble())) << name;
    else
      EXPECT_NEAR(figures[3].toDouble(), quality.psnr, 5e-4) << name;
    // Only an upper bound is checked, because a SSIMULACRA2 score can be negative for a badly
    // distorted picture.
    EXPECT_LE(quality.ssimulacra2, 100.0) << name;
    EXPECT_GT(quality.ssim, 0.5) << name;
    EXPECT_LE(quality.ssim, 1.0) << name;
    ssims.push_back(quality.ssim);
    perceived.push_back(quality.ssimulacra2);
  }
  EXPECT_LT(ssims[1], ssims[0]) << "coarser factors, lower similarity";
  EXPECT_LT(perceived[1], perceived[0]) << "coarser factors, lower perceived quality";
}

TEST_F(CliTest, MetricsAloneWriteNothingAndEqualPicturesGiveAnInfinitePsnr) {
  // A flat grey at the finest factors survives the JPEG unchanged.
  ASSERT_EQ(writeBmpFile(solidBitmap(48, 32, 90, 90, 90), path("plocha.bmp")).status, Status::Ok);
  // Grey 90 is 90 - 128 = -38 after the level shift, so a block has the DC coefficient 8 * -38 =
  // -304 and no other, and both chroma planes are zero. These are whole numbers that the finest
  // factors keep exactly. The squared error is then zero, which makes the PSNR infinite.
  const CliRun flat = runCli(
      {path("plocha.bmp"), "--metrics", "--luma", "1", "--chroma", "1", "--subsampling", "0"});
  ASSERT_EQ(flat.exitCode, 0) << flat.err.toStdString();
  EXPECT_TRUE(flat.out.endsWith(" 100.000 1.000000 inf\n")) << flat.out.toStdString();

  const CliRun run = runCli({input, "--metrics"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  std::vector<uint8_t> expected;
  ASSERT_EQ(
      encodeJpeg(decodePicture(readFile(input)).value.bitmap, JpegSettings{}, expected).status,
      Status::Ok);
  // The space after the length keeps a longer number with the same leading digits from passing.
  EXPECT_TRUE(run.out.startsWith(QString::number(expected.size()) + ' ')) << run.out.toStdString();
  // Listed in QDir's default order, by name. A JPEG or bitmap written by either run would show up
  // as a third entry.
  const QStringList untouched{"plocha.bmp", "vstupní obrázek.jpg"};
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), untouched);
}

// A target that cannot be written leaves what was there, and the other
// outputs of the run stay consistent with the failure reported.
TEST_F(CliTest, PreviewBitmapIntoAReadOnlyTargetIsRefused) {
  const QString folder = path("jen ke čtení");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString existing = path("starý náhled.bmp");
  ASSERT_TRUE(writeFile(existing, {'o', 'l', 'd'}));
  // Only the file is read-only here; its folder stays writable, so a rename over the file would
  // succeed. The refusal therefore has to come from looking at the file's own permissions. The
  // second target is the reverse: a new file in a folder that accepts none.
  ASSERT_TRUE(QFile::setPermissions(existing, QFile::ReadOwner | QFile::ReadGroup));
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  // The checks in this loop are non-fatal, so a failure still reaches the last line, which gives
  // the owner write permission on the folder again.
  for (const QString& target : {existing, folder + "/náhled.bmp"}) {
    const CliRun run = runCli({input, "--preview-bmp", target, "--metrics"});
    EXPECT_EQ(run.exitCode, 1) << target.toStdString();
    EXPECT_TRUE(run.err.contains("read-only")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << "no figures for a failed run: " << run.out.toStdString();
  }
  EXPECT_EQ(readFile(existing), std::vector<uint8_t>({'o', 'l', 'd'}));
  EXPECT_TRUE(QDir(folder).isEmpty());
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(CliTest, BadInputIsRefusedWithAMessageAndNoOutput) {
  // The start of a JPEG whose APP0 segment claims 16 bytes, two of them the length itself, but
  // ends after one of the remaining 14.
  writeFile(path("rozbitý.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J'});
  const QString out = path("out.jpg");
  // Exit code 2 means the arguments alone are wrong; 1 means the run failed on what it found in
  // the files. That is why 8000 by 8001 is a usage error while --height 7000 is a failure: its
  // width, 640 * 7000 / 480 = 9333, is known only once the source has been read. Factors must be
  // multiples of a quarter, so 7.3 and 0.2 are refused where 7.25 is accepted.
  constexpr int kFailed = 1, kUsage = 2;
  const struct Case {
    QStringList arguments;
    int exitCode;
  } cases[] = {
      {{}, kUsage},
      {{path("chybí.jpg"), "-o", out}, kFailed},
      {{path("rozbitý.jpg"), "-o", out}, kFailed},
      {{dir.path(), "-o", out}, kFailed},  // a folder is no picture
      {{input}, kUsage},
      {{input, input, "-o", out}, kUsage},
      {{input, "-o", out, "--chroma", "0"}, kUsage},
      {{input, "-o", out, "--luma", "256"}, kUsage},
      {{input, "-o", out, "--luma", "0.2"}, kUsage},
      {{input, "-o", out, "--luma", "7.3"}, kUsage},
      {{input, "-o", out, "--chroma", "nan"}, kUsage},
      {{input, "-o", out, "--subsampling", "4"}, kUsage},
      {{input, "-o", out, "--width", "2"}, kUsage},
      {{input, "-o", out, "--height", "abc"}, kUsage},
      {{input, "-o", out, "--width", "8000", "--height", "8001"}, kUsage},
      {{input, "-o", out, "--height", "7000"}, kFailed},  // the width would be 9333
      {{input, "-o", out, "--target-size", "0"}, kUsage},
      {{input, "-o", out, "--target-size", "10 kB"}, kUsage},
      {{input, "-o", out, "--target-size", "-5%"}, kUsage},
      {{input, "-o", out, "--target-size", "100"}, kFailed},  // no JPEG is that small
      {{input, "-o", out, "-r"}, kUsage},
      {{input, "-o", out, "--out-dir", dir.path()}, kUsage},
      {{input, "-o", path("složka není/out.jpg")}, kFailed},
      {{input, "-o", out, "--bogus"}, kUsage},
      {{path("rozbitý.jpg"), "--preview-bmp", out, "--metrics"}, kFailed},
      {{path("rozbitý.jpg"), "--metrics"}, kFailed},
      {{input, input, "--metrics"}, kUsage},
      {{input, "--preview-bmp", out, "--out-dir", dir.path()}, kUsage},
      {{input, "--preview-bmp"}, kUsage},
      {{input, "--metrics", "--width", "2"}, kUsage},
  };
  for (const Case& c : cases) {
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
    EXPECT_FALSE(run.err.trimmed().isEmpty()) << c.arguments.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(out)) << c.arguments.join(' ').toStdString();
  }
}

TEST_F(CliTest, TheInputIsNeverTheOutput) {
  const std::vector<uint8_t> before = readFile(input);
  ASSERT_TRUE(QFile::link(input, path("odkaz.jpg")));
  // The same file under its own name, under another spelling and through a symbolic link, so
  // comparing the argument strings would miss two of the three. With --luma 200 a JPEG written
  // over the input would differ from it, which the final comparison would show.
  for (const QString& out : {input, path("./vstupní obrázek.jpg"), path("odkaz.jpg")}) {
    for (const char* flag : {"-o", "--bmp", "--preview-bmp"}) {
      const CliRun run = runCli({input, flag, out, "--luma", "200"});
      EXPECT_EQ(run.exitCode, 1) << out.toStdString();
      EXPECT_TRUE(run.err.contains("never overwritten")) << run.err.toStdString();
    }
  }
  EXPECT_EQ(readFile(input), before);
}

// Two outputs on one file: the later would silently replace the earlier.
TEST_F(CliTest, TwoOutputsNamingOneFileAreRefused) {
  const std::vector<uint8_t> kept = {'B', 'M', 1, 2};
  ASSERT_TRUE(writeFile(path("stará.bmp"), kept));
  ASSERT_TRUE(QFile::link(path("stará.bmp"), path("odkaz.bmp")));
  ASSERT_TRUE(QDir().mkpath(path("podsložka")));
  // Equal strings, then two spellings of a file that does not exist yet, then a link to one that
  // does. The second pair can only be matched by resolving the paths, as there is no file to look
  // up. The refusal must come before the first output is written: nový.jpg never appears and
  // stará.bmp keeps its bytes.
  const struct {
    QString first, second;
  } cases[] = {
      {path("nový.jpg"), path("nový.jpg")},
      {path("nový.jpg"), path("podsložka/../nový.jpg")},
      {path("stará.bmp"), path("odkaz.bmp")},
  };
  for (const auto& c : cases) {
    for (const char* second : {"--bmp", "--preview-bmp"}) {
      const CliRun run = runCli({input, "-o", c.first, second, c.second});
      EXPECT_EQ(run.exitCode, 1) << c.second.toStdString();
      EXPECT_TRUE(run.err.contains("name the same file")) << run.err.toStdString();
      EXPECT_FALSE(QFile::exists(path("nový.jpg")));
      EXPECT_EQ(readFile(path("stará.bmp")), kept);
    }
  }
}

// The help text goes to standard output with exit code 0, unlike a run with no arguments, which is
// a usage error.
TEST_F(CliTest, HelpListsTheOptionsAndSucceeds) {
  const CliRun run = runCli({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* option :
       {"--out-dir", "--target-size", "--never-larger", "--keep-metadata", "--jobs", "--quiet",
        "--overwrite", "--recursive", "--info", "--metrics", "--preview-bmp"})
    EXPECT_TRUE(run.out.contains(option)) << option;
}

}  // namespace
