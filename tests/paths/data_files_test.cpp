// Finding the help documents beside the executable (build tree) and under
// share/vorlux (installed tree).
#include "paths/data_files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Creates the missing parent folders first, since QFile does not. The result is true only if bytes
// were really written, so a failed setup is not mistaken for a failed lookup.
bool touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("{\\rtf1}") > 0;
}

TEST(DataFiles, BesideTheExecutableFirstThenTheInstalledTree) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The folder name holds spaces, which must come through the lookup unchanged.
  const QString prefix = dir.filePath(QString::fromUtf8("instalace s mezerou/usr"));
  const QString bin = prefix + "/bin";
  const QString name = "Vorlux.rtf";
  QDir().mkpath(bin);

  EXPECT_EQ(vorlux::dataFilePath(name, bin), "") << "in neither place";

  ASSERT_TRUE(touch(prefix + "/share/vorlux/" + name));
  EXPECT_EQ(vorlux::dataFilePath(name, bin), prefix + "/share/vorlux/" + name);
  // A trailing slash on the folder must not change the result or leave a double slash in it.
  EXPECT_EQ(vorlux::dataFilePath(name, bin + "/"), prefix + "/share/vorlux/" + name);

  // The installed copy still exists at this point, so getting the one in bin proves which place is
  // asked first.
  ASSERT_TRUE(touch(bin + "/" + name));
  EXPECT_EQ(vorlux::dataFilePath(name, bin), bin + "/" + name);

  // A folder of that name is no data file.
  QDir().mkpath(bin + "/TessalySw.rtf");
  EXPECT_EQ(vorlux::dataFilePath("TessalySw.rtf", bin), "");
  // An empty name must not yield the folder itself.
  EXPECT_EQ(vorlux::dataFilePath("", bin), "");
}

TEST(DataFiles, TheRunningProgramsFolderIsAsked) {
  int argc = 1;
  char name[] = "data_files_test";
  char* argv[] = {name, nullptr};
  // applicationDirPath() needs a living application object. QCoreApplication keeps a reference to
  // argc, so argc and argv are declared before it.
  QCoreApplication app(argc, argv);
  const QString beside = QCoreApplication::applicationDirPath() + "/vorlux-data-probe.rtf";
  ASSERT_TRUE(touch(beside));
  EXPECT_EQ(vorlux::dataFilePath("vorlux-data-probe.rtf"), beside);
  // The probe lies in the real program folder, not in a temporary one, so it is removed by hand.
  QFile::remove(beside);
}

struct FolderCase {
  const char* folder;
  const char* expected;
};

class FolderWithSlash : public ::testing::TestWithParam<FolderCase> {};

// Surplus slashes collapse to one, but the root folder must stay "/" and not become empty or
// doubled.
TEST_P(FolderWithSlash, EndsWithExactlyOneSlash) {
  EXPECT_EQ(vorlux::folderWithSlash(QString::fromUtf8(GetParam().folder)),
            QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, FolderWithSlash,
    ::testing::Values(FolderCase{"/opt/tools", "/opt/tools/"},
                      FolderCase{"/opt/tools/", "/opt/tools/"},
                      FolderCase{"/opt/tools//", "/opt/tools/"}, FolderCase{"/", "/"},
                      FolderCase{"/home/jiří/Moje programy", "/home/jiří/Moje programy/"}));

}  // namespace
