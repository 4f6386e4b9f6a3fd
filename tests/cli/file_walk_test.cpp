// vorlux-cli's folder walks and file names: nothing it leaves out goes
// unsaid, and a name is bytes, whatever they spell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/io/bmp_file.h"
#include "jpeg_fixtures.h"
#include "raw_cli.h"

namespace {

// Writes a 40 x 30 BMP at `path`, a name taken as bytes.
void putPicture(const QByteArray& path) {
  // The size matters to the tests: rows of 40 pixels take 120 bytes, need no padding, and make the
  // file 3,654 bytes long.
  const vorlux::Bitmap bitmap = jpeg_fixtures::smoothBitmap(40, 30);
  const auto header = vorlux::bmpFileHeader(bitmap);
  std::FILE* file = std::fopen(path.constData(), "wb");
  ASSERT_NE(file, nullptr) << path.toStdString();
  std::fwrite(header.data(), 1, header.size(), file);
  std::fwrite(bitmap.pixels(), 1, size_t(bitmap.stride() * bitmap.height()), file);
  std::fclose(file);
}

void makeFolders(const QByteArray& path) {
  // Creates each parent in turn, starting after the leading slash. Results are ignored because
  // most parents exist already and mkdir then merely fails; a folder that is really missing shows
  // up when the picture is opened.
  for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
    ::mkdir(path.left(slash).constData(), 0755);
  ::mkdir(path.constData(), 0755);
}

// A JPEG file at `path` (its first bytes).
bool isJpegFile(const QByteArray& path) {
  // Needs both bytes FF D8; a missing or shorter file counts as no JPEG. Since the inputs are
  // written as BMP whatever their names say, this also tells a converted file from an untouched
  // input.
  unsigned char start[2] = {};
  std::FILE* file = std::fopen(path.constData(), "rb");
  if (file == nullptr) return false;
  const size_t n = std::fread(start, 1, 2, file);
  std::fclose(file);
  return n == 2 && start[0] == 0xFF && start[1] == 0xD8;
}

// Gives each test a temporary folder of its own and builds paths in it as raw bytes, never passing
// the relative part through a QString, which could not hold every name used here.
class FileWalk : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // QTemporaryDir cannot remove names that are not UTF-8.
  void TearDown() override {
    // Taking an error code keeps remove_all from throwing, so a failed clean-up does not fail the
    // test.
    std::error_code ignored;
    std::filesystem::remove_all(at({}).toStdString(), ignored);
  }
  QByteArray at(const QByteArray& relative) const {
    // The slash is added even for an empty name, so at({}) is the folder's path with a slash at
    // its end.
    return QFile::encodeName(dir.path()) + '/' + relative;
  }
  void put(const QByteArray& relative) {
    const qsizetype slash = relative.lastIndexOf('/');
    if (slash > 0) makeFolders(at(relative.left(slash)));
    putPicture(at(relative));
  }
  QTemporaryDir dir;
};

// ---- what a walk takes, skips and reports ----

struct WalkCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  std::vector<const char*> pictures;    // made before the run
  std::vector<const char*> unreadable;  // folders given mode 000
  std::vector<const char*> arguments;   // run in the test's folder; "{root}" is its path
  int exitCode;
  std::vector<const char*> written;  // JPEGs the run leaves
  std::vector<const char*> said;     // in its summary
};

class WalkCaseTest : public FileWalk, public testing::WithParamInterface<WalkCase> {};

// Prepares the folder, runs the program once, and compares exit code, files and summary lines with
// the case.
TEST_P(WalkCaseTest, TakesEveryPictureButItsOwnOutputsAndSaysWhatItLeft) {
  const WalkCase& c = GetParam();
  const bool needsModeBits = !c.unreadable.empty();
  // Root reads a folder in spite of mode 000, so the expected failure would not happen; such cases
  // are skipped when the program cannot be run under the mode bits.
  if (needsModeBits && !RawCli::canObeyModeBits())
    GTEST_SKIP() << "root without setpriv reads any folder";
  for (const char* picture : c.pictures) put(picture);
  for (const char* folder : c.unreadable) ASSERT_EQ(::chmod(at(folder).constData(), 0), 0);

  std::vector<QByteArray> arguments;
  // Works on a copy because replace changes the string. The slash is cut off, so "{root}" is given
  // as a plain folder path.
  for (QByteArray a : c.arguments) arguments.push_back(a.replace("{root}", at({}).chopped(1)));
  const RawRun run = runRawCli(arguments, {at({}), needsModeBits});
  // Modes go back right after the run and before any check, so that TearDown can empty these
  // folders whatever the checks find.
  for (const char* folder : c.unreadable) ::chmod(at(folder).constData(), 0755);

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
  for (const char* output : c.written) EXPECT_TRUE(isJpegFile(at(output))) << output;
  // The line break is part of the match. "1 files: 1 converted, 0 failed" therefore also proves
  // that no ", 1 skipped" follows.
  for (const char* line : c.said)
    EXPECT_TRUE(run.out.contains(QByteArray(line) + '\n')) << "wants: " << line << "\ngot:\n"
                                                           << run.out.toStdString();
}

// In the by-name case, t3/a.bmp is converted to t3/out/a.jpg, so the file already there is skipped
// as an input and replaced as an output. Its neighbour c.bmp is an ordinary input and goes to
// t3/out/out/c.jpg. Where a folder cannot be read, the folder itself counts as one failed file: t5
// gives two files, one converted and one failed.
const WalkCase kWalkCases[] = {
    {"current_folder_as_output_folder",
     {"tree/sub/x.bmp"},
     {},
     {"tree/sub", "--out-dir", "."},
     0,
     {"x.jpg"},
     {"1 files: 1 converted, 0 failed"}},
    {"absolute_folder_above_the_input_as_output_folder",
     {"tree/sub/x.bmp"},
     {},
     {"tree/sub", "--out-dir", "{root}"},
     0,
     {"x.jpg"},
     {"1 files: 1 converted, 0 failed"}},
    {"input_folder_as_output_folder",
     {"t1/a.bmp"},
     {},
     {"t1", "--out-dir", "t1"},
     0,
     {"t1/a.jpg"},
     {"1 files: 1 converted, 0 failed"}},
    {"recursive_walk_into_its_output_folder",
     {"t2/b.bmp", "t2/sub/a.bmp"},
     {},
     {"-r", "t2", "--out-dir", "t2/sub"},
     0,
     {"t2/sub/b.jpg", "t2/sub/sub/a.jpg"},
     {"2 files: 2 converted, 0 failed"}},
    {"earlier_output_is_skipped_by_name",
     {"t3/a.bmp", "t3/out/a.jpg", "t3/out/c.bmp"},
     {},
     {"-r", "t3", "--out-dir", "t3/out", "--overwrite"},
     0,
     {"t3/out/a.jpg", "t3/out/out/c.jpg"},
     {"2 files: 2 converted, 0 failed, 1 skipped",
      "skipped:", "  t3/out/a.jpg: the output of \"t3/a.bmp\" in this run, not taken as an input"}},
    {"unreadable_input_folder_fails",
     {"zamčeno/a.bmp"},
     {"zamčeno"},
     {"zamčeno", "--out-dir", "out"},
     1,
     {},
     {"1 files: 0 converted, 1 failed",
      "failed:", "  zamčeno: the folder cannot be read: Permission denied"}},
    {"unreadable_subfolder_fails_the_rest_converts",
     {"t5/a.bmp", "t5/zamčeno/b.bmp"},
     {"t5/zamčeno"},
     {"-r", "t5", "--out-dir", "out"},
     1,
     {"out/a.jpg"},
     {"2 files: 1 converted, 1 failed",
      "  t5/zamčeno: the folder cannot be read: Permission denied"}},
};

INSTANTIATE_TEST_SUITE_P(Walks, WalkCaseTest, testing::ValuesIn(kWalkCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- names that are bytes ----

struct NameCase {
  const char* name;
  QByteArray base;  // of the folder and of the picture in it
};

class NameCaseTest : public FileWalk, public testing::WithParamInterface<NameCase> {};

// Takes one name through three routes: --info, a single conversion with -o, and a recursive walk.
// The name serves for both the folder and the picture, so it has to survive listing a folder as
// well as opening a file.
TEST_P(NameCaseTest, InfoConversionAndWalkTakeTheNameAsItsBytes) {
  const QByteArray& base = GetParam().base;
  const QByteArray picture = at(base + '/' + base + ".bmp");
  put(base + '/' + base + ".bmp");

  const RawRun info = runRawCli({"--info", picture});
  EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
  // Width, height, bits per pixel and file size: 40 x 30 x 3 is 3,600 bytes of pixels, and 54
  // bytes of headers make 3,654.
  EXPECT_EQ(info.out, "40 30 24 3654\n");

  const RawRun single = runRawCli({picture, "-o", at(base + ".jpg")});
  EXPECT_EQ(single.exitCode, 0) << single.err.toStdString();
  EXPECT_TRUE(isJpegFile(at(base + ".jpg")));

  // Lies beside the input folder, not in it, and carries the same bytes, so the output path is
  // tested too.
  const QByteArray outDir = at("výstup " + base);
  const RawRun walk = runRawCli({"-r", at(base), "--out-dir", outDir});
  EXPECT_EQ(walk.exitCode, 0) << walk.err.toStdString();
  EXPECT_TRUE(isJpegFile(outDir + '/' + base + ".jpg"));
  // Shown as the bytes they are, for a script to use.
  EXPECT_TRUE(walk.out.contains(picture + " -> " + outDir + '/' + base + ".jpg: "))
      << walk.out.toStdString();
  EXPECT_TRUE(walk.out.contains("1 files: 1 converted, 0 failed")) << walk.out.toStdString();
}

// The Latin-2 bytes are not valid UTF-8; decoding them to text and back would change them, and the
// file would not be found. In the mixed name the letter e is written as \x65 because a plain e
// after \xe8 would be read as another hex digit.
const NameCase kNameCases[] = {
    {"czech_letters_and_spaces", "léto v Jeseníkách"},
    {"latin2_bytes", "p\xf8\xedklad"},
    {"latin2_bytes_and_utf8_mixed", "\xe8\x65rn\xe1 ko\xe8ka \xc5\xbeije"},
};

INSTANTIATE_TEST_SUITE_P(Names, NameCaseTest, testing::ValuesIn(kNameCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
