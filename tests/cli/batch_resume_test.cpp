// vorlux-cli batches run again or in pieces: --update and --files-from.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <map>

#include "batch_fixture.h"
#include "cli/file_list.h"
#include "imaging/io/native_path.h"
#include "raw_cli.h"

using namespace vorlux;
using jpeg_fixtures::readFile;
using jpeg_fixtures::writeFile;

namespace {

// Checks that a batch can be stopped, run again or split into pieces and still end with the same
// files. Modification times set to the nanosecond decide what --update may skip, and the pictures
// made later must match an uninterrupted run byte for byte. For --files-from, names go to the tool
// in a file or, NUL-separated, on standard input, and the resulting trees are compared by path and
// content. Those names travel as bytes, since one of them is not UTF-8.
class BatchResumeTest : public BatchFixture {
 protected:
  // Has to be called after the last write to the file, which would set the time anew.
  static void setModified(const QString& path, timespec when) {
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
  }
  static timespec modified(const QString& path) {
    // Zeroed, so that a failed stat returns a fixed time besides failing the expectation.
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mtim;
  }
};

TEST_F(BatchResumeTest, UpdateSkipsOnlyOutputsModifiedStrictlyLater) {
  // Half a second in, so one nanosecond more does not reach the next full second. A comparison of
  // whole seconds would take the two times for equal and convert a picture that should be skipped.
  const timespec base{1'700'000'000, 500'000'000};
  const struct {
    const char* name;
    std::optional<timespec> output;  // nullopt: no output yet
    bool skipped;
  } cases[] = {
      {"chybí", std::nullopt, false},
      {"novější", timespec{base.tv_sec + 60, 0}, true},
      {"o nanosekundu", timespec{base.tv_sec, base.tv_nsec + 1}, true},
      // One tick of a coarse clock: the input may have changed after the output.
      {"stejně", base, false},
      {"starší", timespec{base.tv_sec - 1, base.tv_nsec}, false},
  };
  QDir().mkpath(out);
  for (const auto& c : cases) {
    writePicture(inPath(QString::fromUtf8(c.name) + ".png"), 40, 30, "PNG");
    setModified(inPath(QString::fromUtf8(c.name) + ".png"), base);
    if (!c.output) continue;
    writeFile(outPath(QString::fromUtf8(c.name) + ".jpg"), {'o', 'l', 'd'});
    setModified(outPath(QString::fromUtf8(c.name) + ".jpg"), *c.output);
  }

  // No --overwrite here: --update by itself permits replacing an outdated output. The missing
  // output, the equally old one and the older one make up the 3 converted.
  const CliRun run = runCli({in, "--out-dir", out, "--update"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("5 files: 3 converted, 0 failed, 2 up to date"))
      << run.out.toStdString();
  for (const auto& c : cases) {
    const QString output = outPath(QString::fromUtf8(c.name) + ".jpg");
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run.out.contains(output + ": up to date"), c.skipped) << run.out.toStdString();
    if (c.skipped) {
      // These three bytes are no JPEG, so skipping goes by the time alone and not by what the
      // output holds.
      EXPECT_EQ(readFile(output), std::vector<uint8_t>({'o', 'l', 'd'}));
      // A file written again would carry a new time, even with the same bytes in it.
      EXPECT_EQ(modified(output).tv_nsec, c.output->tv_nsec);
    } else {
      EXPECT_EQ(pictureSize(output), QSize(40, 30));
    }
  }
  EXPECT_EQ(filesIn(out).size(), std::size(cases));  // no temporary left behind
}

TEST_F(BatchResumeTest, RunAgainWithUpdateFinishesTheBatchAndConvertsNothingTwice) {
  for (int i = 0; i < 6; ++i)
    writePicture(inPath(QStringLiteral("p%1.bmp").arg(i)), 50 + i, 30, "BMP");
  ASSERT_EQ(runCli({in, "--out-dir", out}).exitCode, 0);
  // The bytes of the uninterrupted batch, against which the resumed one is measured.
  std::vector<std::vector<uint8_t>> whole;
  for (int i = 0; i < 6; ++i) whole.push_back(readFile(outPath(QStringLiteral("p%1.jpg").arg(i))));
  // A batch stopped after two pictures.
  for (int i = 2; i < 6; ++i) ASSERT_TRUE(QFile::remove(outPath(QStringLiteral("p%1.jpg").arg(i))));

  // p0 and p1 are still there and newer than their inputs, so they are skipped; the other four are
  // made again, now by three jobs.
  const CliRun rest = runCli({in, "--out-dir", out, "--update", "-j", "3"});
  EXPECT_EQ(rest.exitCode, 0) << rest.err.toStdString();
  EXPECT_TRUE(rest.out.contains("6 files: 4 converted, 0 failed, 2 up to date"))
      << rest.out.toStdString();
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(readFile(outPath(QStringLiteral("p%1.jpg").arg(i))), whole[size_t(i)]);
  const CliRun again = runCli({in, "--out-dir", out, "--update"});
  EXPECT_TRUE(again.out.contains("6 files: 0 converted, 0 failed, 6 up to date"))
      << again.out.toStdString();
  // With nothing converted there are no sizes to sum up, so that line is left out.
  EXPECT_FALSE(again.out.contains("bytes:")) << again.out.toStdString();

  // An input is still never its own output.
  writePicture(inPath("sám.jpg"), 40, 30);
  // Input and output are one file with one time here. By the rule for equal times --update would
  // convert it, so the guard for inputs has to step in.
  const CliRun self = runCli({inPath("sám.jpg"), "--out-dir", in, "--update"});
  EXPECT_EQ(self.exitCode, 1);
  EXPECT_TRUE(self.err.contains("inputs are never overwritten")) << self.err.toStdString();
}

// The output's place follows from the text of the name: "." and doubled slashes drop out, ".."
// takes back the folder before it, and a leading slash is removed so that absolute names land
// below --out-dir. "alba/../../a.png" takes back one folder more than it entered and gets no name.
// "/../a.png" is refused as well, though the file system would simply stay at the root.
// "..tečky.png" only begins with dots and is an ordinary name.
TEST(ListedNames, MirrorTheirFoldersAndNeverClimbOut) {
  const struct {
    const char* listed;
    std::optional<QString> mirrored;
  } cases[] = {
      {"a.png", "a.png"},
      {"./alba/./2020/a.png", "alba/2020/a.png"},
      {"alba//a.png", "alba/a.png"},
      {"alba/../a.png", "a.png"},
      {"/data/alba/a.png", "data/alba/a.png"},
      {"//data/a.png", "data/a.png"},
      {"/", "."},  // the root's pictures go into --out-dir, not into /
      {"//", "."},
      {"..tečky.png", "..tečky.png"},
      {"../a.png", std::nullopt},
      {"alba/../../a.png", std::nullopt},
      {"/../a.png", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cli::mirroredName(QString::fromUtf8(c.listed)), c.mirrored) << c.listed;
}

// A tree of pictures named from the working folder, one name not UTF-8.
class FilesFromTest : public BatchResumeTest, public testing::WithParamInterface<char> {
 protected:
  void SetUp() override {
    BatchResumeTest::SetUp();
    for (const char* name : {"alba/2020/léto.png", "alba/zima.bmp", "volné.jpg", "alba/a.jpg"})
      writePicture(dir.filePath(QString::fromUtf8(name)), 40, 30,
                   QByteArray(name).endsWith("png")   ? "PNG"
                   : QByteArray(name).endsWith("bmp") ? "BMP"
                                                      : "JPG");
    // Written under a plain name and then renamed, because the bytes FF FE are not UTF-8 and
    // rename() takes the name as raw bytes.
    writePicture(dir.filePath("alba/raw.png"), 41, 30, "PNG");
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("alba/raw.png")).constData(),
                       (QFile::encodeName(dir.path()) + "/alba/\xff\xfe.png").constData()),
              0);
    // The names as they go into the list, relative to the working folder. "./alba/zima.bmp" must
    // come out without its leading dot.
    names = {"alba/2020/léto.png", "./alba/zima.bmp", "volné.jpg", "alba/a.jpg",
             "alba/\xff\xfe.png"};
    // A name with a newline in it would fall apart into two in a list of lines, so only the
    // NUL-separated form gets it.
    if (GetParam() == '\0') {
      writePicture(dir.filePath("řádek\nzlom.png"), 42, 30, "PNG");
      names.push_back("řádek\nzlom.png");
    }
  }
  // Runs the tool in the working folder on `listed`, read from a file or,
  // NUL-separated, from standard input.
  RawRun runOn(const std::vector<QByteArray>& listed, const QString& output,
               std::vector<QByteArray> options = {}) {
    QByteArray list;
    // The separator ends each name, the last one too.
    for (const QByteArray& name : listed) list += name + GetParam();
    const QString listFile = dir.filePath("seznam");
    EXPECT_TRUE(writeFile(listFile, std::vector<uint8_t>(list.begin(), list.end())));
    const bool fromStandardInput = GetParam() == '\0';
    // The list file is named relative to the working folder; with "-" the same file is fed in as
    // standard input instead.
    options.insert(options.end(), {"--files-from", fromStandardInput ? "-" : "seznam", "--out-dir",
                                   QFile::encodeName(output)});
    if (fromStandardInput) options.push_back("-0");
    return runRawCli(
        options, {.workingFolder = QFile::encodeName(dir.path()),
                  .standardInput = fromStandardInput ? QFile::encodeName(listFile) : QByteArray()});
  }
  // Every file under `folder` by its path there, with its bytes; names as bytes.
  static std::map<QString, std::vector<uint8_t>> treeOf(const QString& folder) {
    std::map<QString, std::vector<uint8_t>> tree;
    // The root is cut off each path below, so keys start with a slash, as in "/alba/zima.jpg", and
    // trees from different folders can be compared.
    const std::string root = nativePath(folder).toStdString();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      const std::string path = entry.path().native();
      std::ifstream file(path, std::ios::binary);
      // pathFromNative keeps names that are not UTF-8 distinct, where a lossy conversion could
      // merge two of them into one key.
      tree[pathFromNative(path.substr(root.size()))] = {std::istreambuf_iterator<char>(file), {}};
    }
    return tree;
  }
  std::vector<QByteArray> names;
};

TEST_P(FilesFromTest, OutputsMirrorTheNamesAndHalvesOfTheListWriteWhatTheWholeDoes) {
  const RawRun whole = runOn(names, out);
  EXPECT_EQ(whole.exitCode, 0) << whole.err.toStdString();
  const auto tree = treeOf(out);
  std::vector<QString> expected = {"/alba/2020/léto.jpg", "/alba/zima.jpg", "/volné.jpg",
                                   "/alba/a.jpg", pathFromNative("/alba/\xff\xfe.jpg")};
  if (GetParam() == '\0') expected.push_back("/řádek\nzlom.jpg");
  // With the count equal and each expected path found, there is no room for a stray file.
  ASSERT_EQ(tree.size(), expected.size());
  for (const QString& path : expected) {
    ASSERT_TRUE(tree.contains(path)) << path.toStdString();
    EXPECT_EQ(decodePicture(tree.at(path)).status, Status::Ok) << path.toStdString();
  }

  const QString shared = dir.filePath("sdílený");
  // 5 / 2 gives 2 names and then 3; with the newline name it is 3 and 3. Both parts have pictures
  // in alba, so the second run must work in a folder that is already there.
  const size_t half = names.size() / 2;
  const RawRun first = runOn({names.begin(), names.begin() + qsizetype(half)}, shared);
  const RawRun second = runOn({names.begin() + qsizetype(half), names.end()}, shared, {"-j", "2"});
  EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
  EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
  // Same paths and same bytes, although the list was cut in two and the second part ran with two
  // jobs.
  EXPECT_EQ(treeOf(shared), tree);
}

TEST_P(FilesFromTest, NoOutputLandsOutsideTheOutputFolder) {
  const QByteArray absolute = QFile::encodeName(dir.filePath("alba/zima.bmp"));
  // Folders in the list are walked, with -r their subfolders too.
  const RawRun run = runOn({"../" + QFile::encodeName(QDir(dir.path()).dirName()) + "/volné.jpg",
                            "alba/../volné.jpg", absolute, "alba"},
                           out, {"-r"});
  // Only the first name is refused: it leads to a real picture, but by way of the parent folder.
  // The others are converted all the same.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("the name climbs out of the current folder")) << run.err.data();
  // "alba/../volné.jpg" gives one output, the absolute name one under its full path, and the
  // folder alba four. zima.bmp is reached twice but has two different outputs, so there is no
  // clash.
  std::vector<QString> expected = {
      "/volné.jpg",          QFile::decodeName(absolute).chopped(4) + ".jpg",
      "/alba/2020/léto.jpg", "/alba/zima.jpg",
      "/alba/a.jpg",         pathFromNative("/alba/\xff\xfe.jpg")};
  const auto tree = treeOf(out);
  EXPECT_EQ(tree.size(), expected.size());
  for (const QString& path : expected) EXPECT_TRUE(tree.contains(path)) << path.toStdString();
  // Where the climbing name's output would have gone.
  EXPECT_FALSE(QFile::exists(dir.filePath(QDir(dir.path()).dirName() + "/volné.jpg")));
}

INSTANTIATE_TEST_SUITE_P(Separators, FilesFromTest, testing::Values('\n', '\0'),
                         [](const testing::TestParamInfo<char>& param) {
                           // Names of test instances may hold only letters, digits and
                           // underscores, so the separators are spelled as words.
                           return std::string(param.param == '\n' ? "Lines"
                                                                  : "NulFromStandardInput");
                         });

}  // namespace
