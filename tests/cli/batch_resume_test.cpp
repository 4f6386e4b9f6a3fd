// vorlux-cli batches run again or in pieces: --update.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "batch_fixture.h"

using namespace vorlux;
using jpeg_fixtures::readFile;
using jpeg_fixtures::writeFile;

namespace {

class BatchResumeTest : public BatchFixture {
 protected:
  static void setModified(const QString& path, timespec when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
  }
  static timespec modified(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mtim;
  }
};

TEST_F(BatchResumeTest, UpdateSkipsOnlyOutputsModifiedStrictlyLater) {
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

  const CliRun run = runCli({in, "--out-dir", out, "--update"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("5 files: 3 converted, 0 failed, 2 up to date"))
      << run.out.toStdString();
  for (const auto& c : cases) {
    const QString output = outPath(QString::fromUtf8(c.name) + ".jpg");
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run.out.contains(output + ": up to date"), c.skipped) << run.out.toStdString();
    if (c.skipped) {
      EXPECT_EQ(readFile(output), std::vector<uint8_t>({'o', 'l', 'd'}));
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
  std::vector<std::vector<uint8_t>> whole;
  for (int i = 0; i < 6; ++i) whole.push_back(readFile(outPath(QStringLiteral("p%1.jpg").arg(i))));
  // A batch stopped after two pictures.
  for (int i = 2; i < 6; ++i) ASSERT_TRUE(QFile::remove(outPath(QStringLiteral("p%1.jpg").arg(i))));

  const CliRun rest = runCli({in, "--out-dir", out, "--update", "-j", "3"});
  EXPECT_EQ(rest.exitCode, 0) << rest.err.toStdString();
  EXPECT_TRUE(rest.out.contains("6 files: 4 converted, 0 failed, 2 up to date"))
      << rest.out.toStdString();
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(readFile(outPath(QStringLiteral("p%1.jpg").arg(i))), whole[size_t(i)]);
  const CliRun again = runCli({in, "--out-dir", out, "--update"});
  EXPECT_TRUE(again.out.contains("6 files: 0 converted, 0 failed, 6 up to date"))
      << again.out.toStdString();
  EXPECT_FALSE(again.out.contains("bytes:")) << again.out.toStdString();

  // An input is still never its own output.
  writePicture(inPath("sám.jpg"), 40, 30);
  const CliRun self = runCli({inPath("sám.jpg"), "--out-dir", in, "--update"});
  EXPECT_EQ(self.exitCode, 1);
  EXPECT_TRUE(self.err.contains("inputs are never overwritten")) << self.err.toStdString();
}

}  // namespace
