// What the core agrees to read and to replace: save targets of every kind
// (private, read-only, linked, in missing or read-only folders) and source
// paths that name no regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <string>

#include "imaging/imaging_context.h"
#include "imaging/io/mapped_file.h"
#include "imaging/io/native_path.h"
#include "imaging/io/picture_file.h"
#include "imaging/io/safe_file_write.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "jpeg_fixtures.h"

using namespace vorlux;

namespace {

// The two differ in length and at every position, so a comparison tells an untouched file from a
// replaced one, and a partly written file matches neither.
const std::vector<uint8_t> kOld = {1, 2, 3, 4};
const std::vector<uint8_t> kNew = {9, 8, 7, 6, 5};

// The string is a temporary: native(path).c_str() is valid only until the end of the full
// expression, so pass it straight to the system call and do not store the pointer.
std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

struct stat statOf(const QString& path) {
  // lstat describes a link itself instead of following it, which lets the cases below check that a
  // link is still a link. If it fails, the test is marked failed and the zeroed struct is
  // returned.
  struct stat st {};
  EXPECT_EQ(::lstat(native(path).c_str(), &st), 0) << path.toStdString();
  return st;
}

// The mask keeps the set-id and sticky bits along with the permissions and drops the file type.
mode_t modeOf(const QString& path) { return statOf(path).st_mode & 07777; }

// ---- names as bytes ----

// Any byte string survives the trip through a QString path; valid UTF-8
// reads as the text it spells.
TEST(NativePath, EveryByteStringComesBackUnchanged) {
  // The text shows one U+FFFD for each byte that is not part of valid UTF-8. In the F0 90 80 80 80
  // case the first four bytes spell U+10000 and the stray fifth gives one replacement character.
  const struct {
    QByteArray bytes;
    QString text;  // as shown
  } cases[] = {
      {"léto v horách.jpg", QString::fromUtf8("léto v horách.jpg")},
      {"p\xf8\xedklad.jpg", QString::fromUtf8("p\uFFFD\uFFFDklad.jpg")},
      {"\xc3", QString::fromUtf8("\uFFFD")},                      // cut short
      {"\xc0\xaf", QString::fromUtf8("\uFFFD\uFFFD")},            // overlong '/'
      {"\xed\xb2\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD")},  // a surrogate in UTF-8
      {"\xf0\x90\x80\x80\x80", QString::fromUtf8("\U00010000\uFFFD")},
      {"\xf4\x90\x80\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD")},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    // Only the path form can be turned back into bytes. Different bad bytes display as the same
    // U+FFFD, so displayPath is for showing and must not be used to open a file.
    const QString path = pathFromNative(c.bytes.toStdString());
    EXPECT_EQ(nativePath(path), c.bytes) << c.bytes.toHex().toStdString();
    EXPECT_EQ(displayPath(path), c.text) << c.bytes.toHex().toStdString();
  }
}

// The window opens and saves through these: a Latin-2 name is read and
// written under its own bytes.
TEST(NativePath, ALatin2NameIsReadAndWritten) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QByteArray folder = QFile::encodeName(tmp.path());
  const QByteArray source = folder + "/p\xf8\xedklad.jpg";
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(encodeJpeg(jpeg_fixtures::smoothBitmap(24, 16), JpegSettings{}, jpeg).status,
            Status::Ok);
  // Opened with the raw bytes rather than through QFile, so the name on disk is known exactly and
  // does not depend on the conversion under test.
  std::FILE* file = std::fopen(source.constData(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(jpeg.data(), 1, jpeg.size(), file);
  std::fclose(file);

  const Result<LoadedPicture> picture = loadPictureFile(pathFromNative(source.toStdString()));
  EXPECT_EQ(picture.status, Status::Ok);
  EXPECT_EQ(picture.value.bitmap.width(), 24);
  const QByteArray target = folder + "/v\xfdsledek \xe8.jpg";
  EXPECT_EQ(writeFileAtomically(kNew, pathFromNative(target.toStdString())).status, Status::Ok);
  struct stat st {};
  // Looking the file up by its raw bytes shows that it was saved under this very name and not
  // under a re-encoded one.
  EXPECT_EQ(::stat(target.constData(), &st), 0);
  EXPECT_EQ(st.st_size, off_t(kNew.size()));
  ::unlink(source.constData());
  ::unlink(target.constData());
}

// ---- save targets ----

// A folder with Czech letters and blanks in its name, holding what a case
// sets up; the case returns the path it saves to.
class SaveTarget : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    folder = tmp.filePath(QString::fromUtf8("cílová složka"));
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  // Some cases make the folder read-only. This runs before tmp is destroyed, and without write
  // permission the temporary directory could not delete what is inside.
  void TearDown() override { ::chmod(native(folder).c_str(), 0755); }
  QString at(const char* name) const { return folder + "/" + QString::fromUtf8(name); }
  // The mode is set by chmod because the umask would strip bits from one given at creation. A
  // failed ASSERT leaves only this function, not the case that called it.
  void put(const char* name, const std::vector<uint8_t>& bytes, mode_t mode) {
    ASSERT_TRUE(jpeg_fixtures::writeFile(at(name), bytes));
    ASSERT_EQ(::chmod(native(at(name)).c_str(), mode), 0);
  }
  // Every name in the folder, hidden ones too: a temporary left behind shows.
  QStringList entries() const {
    // System is what makes pipes and dangling links show up in the list; the counts in the cases
    // below rely on it.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }
  // These are public because the lambdas in the case table reach them from outside the class.
  QTemporaryDir tmp;
  QString folder;
};

// setUp prepares the folder and returns the path to save to, and check looks at the folder after
// the save. Both are handed the running fixture, so the table itself holds no state between cases.
struct SaveCase {
  const char* name;
  std::function<QString(SaveTarget&)> setUp;
  Status status;
  std::function<void(SaveTarget&)> check;
};

// The parameter is mixed in here rather than in SaveTarget, so that plain TEST_F tests can use the
// same folder.
class SaveTargetCase : public SaveTarget, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTargetCase, WritesOrRefusesAsTheTargetAllows) {
  const QString target = GetParam().setUp(*this);
  // An EXPECT, so check still runs after a wrong status and shows what happened to the files.
  EXPECT_EQ(writeFileAtomically(kNew, target).status, GetParam().status);
  GetParam().check(*this);
}

// The umask can only be read by setting it, so it is 0 for a moment and then put back. It belongs
// to the whole process: no other thread should create files meanwhile. With a mask of 022 the
// result is 0644.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The entry counts catch temporaries: one file before the save has to be one file after it,
// whether the save succeeded or was refused.
const SaveCase kSaveCases[] = {
    {"new_file_takes_the_umask", [](SaveTarget& t) { return t.at("nový.jpg"); }, Status::Ok,
     [](SaveTarget& t) {
       EXPECT_EQ(jpeg_fixtures::readFile(t.at("nový.jpg")), kNew);
       EXPECT_EQ(modeOf(t.at("nový.jpg")), newFileMode());
       EXPECT_EQ(t.entries(), QStringList{QString::fromUtf8("nový.jpg")});
     }},
    {"private_file_stays_private",
     [](SaveTarget& t) {
       // With a umask of 022 a new file would be 0644 and readable by everyone, so the replacement
       // has to take over the old file's 0600.
       t.put("tajný.jpg", kOld, 0600);
       return t.at("tajný.jpg");
     },
     Status::Ok,
     [](SaveTarget& t) {
       EXPECT_EQ(jpeg_fixtures::readFile(t.at("tajný.jpg")), kNew);
       EXPECT_EQ(modeOf(t.at("tajný.jpg")), 0600u);
       EXPECT_EQ(t.entries().size(), 1);
     }},
    {"group_writable_keeps_its_mode",
     [](SaveTarget& t) {
       // The group's write bit is one that a umask of 022 removes, so it survives only if the mode
       // is set explicitly on the new file.
       t.put("sdílený.jpg", kOld, 0664);
       return t.at("sdílený.jpg");
     },
     Status::Ok, [](SaveTarget& t) { EXPECT_EQ(modeOf(t.at("sdílený.jpg")), 0664u); }},
    {"read_only_file_is_refused_and_untouched",
     [](SaveTarget& t) {
       // Renaming over a file needs write permission on the folder, not on the file, so the
       // refusal has to come from looking at the file's own mode.
       t.put("jen ke čtení.jpg", kOld, 0444);
       return t.at("jen ke čtení.jpg");
     },
     Status::ReadOnly,
     [](SaveTarget& t) {
       EXPECT_EQ(jpeg_fixtures::readFile(t.at("jen ke čtení.jpg")), kOld);
       EXPECT_EQ(modeOf(t.at("jen ke čtení.jpg")), 0444u);
       EXPECT_EQ(t.entries().size(), 1);
     }},
    {"symlink_stays_a_link_and_its_file_gets_the_bytes",
     [](SaveTarget& t) {
       QDir().mkpath(t.folder + "/originály");
       t.put("originály/foto.jpg", kOld, 0640);
       // The target is relative and is resolved against the link's folder, not the working
       // directory of the test.
       EXPECT_EQ(::symlink("originály/foto.jpg", native(t.at("odkaz.jpg")).c_str()), 0);
       return t.at("odkaz.jpg");
     },
     Status::Ok,
     [](SaveTarget& t) {
       EXPECT_TRUE(S_ISLNK(statOf(t.at("odkaz.jpg")).st_mode));
       EXPECT_EQ(QFile::symLinkTarget(t.at("odkaz.jpg")), t.at("originály/foto.jpg"));
       EXPECT_EQ(jpeg_fixtures::readFile(t.at("originály/foto.jpg")), kNew);
       EXPECT_EQ(modeOf(t.at("originály/foto.jpg")), 0640u);
       // A temporary might be made beside the real file instead of beside the link, so this folder
       // is checked for leftovers as well.
       EXPECT_EQ(QDir(t.folder + "/originály").entryList(QDir::Files | QDir::Hidden).size(), 1);
     }},
    {"dangling_symlink_creates_the_file_it_names",
     [](SaveTarget& t) {
       // Nothing exists at the target yet. The save has to follow the link and create that file,
       // leaving the link in place.
       EXPECT_EQ(::symlink(native(t.at("cíl.jpg")).c_str(), native(t.at("odkaz.jpg")).c_str()), 0);
       return t.at("odkaz.jpg");
     },
     Status::Ok,
     [](SaveTarget& t) {
       EXPECT_TRUE(S_ISLNK(statOf(t.at("odkaz.jpg")).st_mode));
       EXPECT_EQ(jpeg_fixtures::readFile(t.at("cíl.jpg")), kNew);
     }},
    {"link_to_a_read_only_file_is_refused",
     [](SaveTarget& t) {
       // The link's own mode says nothing about its file, so the permission must be read from the
       // file at its end.
       t.put("jen ke čtení.jpg", kOld, 0444);
       EXPECT_EQ(::symlink("jen ke čtení.jpg", native(t.at("odkaz.jpg")).c_str()), 0);
       return t.at("odkaz.jpg");
     },
     Status::ReadOnly,
     [](SaveTarget& t) { EXPECT_EQ(jpeg_fixtures::readFile(t.at("jen ke čtení.jpg")), kOld); }},
    {"missing_folder_is_refused", [](SaveTarget& t) { return t.at("není tu/x.jpg"); },
     Status::FolderNotFound, [](SaveTarget& t) { EXPECT_TRUE(t.entries().isEmpty()); }},
    {"file_as_folder_is_refused",
     [](SaveTarget& t) {
       // Here the system reports that a path component is not a directory, which is a different
       // error from a missing one; both must come out as FolderNotFound.
       t.put("soubor", kOld, 0644);
       return t.at("soubor/x.jpg");
     },
     Status::FolderNotFound, [](SaveTarget& t) { EXPECT_EQ(t.entries().size(), 1); }},
    {"read_only_folder_is_refused",
     [](SaveTarget& t) {
       // The file is writable, so only the folder can be the ground for refusal. It must be put in
       // place before the chmod, since nothing can be created afterwards.
       t.put("starý.jpg", kOld, 0644);
       ::chmod(native(t.folder).c_str(), 0555);
       return t.at("starý.jpg");
     },
     Status::ReadOnly,
     [](SaveTarget& t) {
       EXPECT_EQ(jpeg_fixtures::readFile(t.at("starý.jpg")), kOld);
       EXPECT_EQ(t.entries().size(), 1);
     }},
    {"new_file_in_read_only_folder_is_refused",
     [](SaveTarget& t) {
       ::chmod(native(t.folder).c_str(), 0555);
       return t.at("nový.jpg");
     },
     Status::ReadOnly, [](SaveTarget& t) { EXPECT_TRUE(t.entries().isEmpty()); }},
    {"folder_is_not_a_file",
     [](SaveTarget& t) {
       QDir().mkpath(t.at("podsložka"));
       return t.at("podsložka");
     },
     Status::NotAFile,
     [](SaveTarget& t) { EXPECT_TRUE(S_ISDIR(statOf(t.at("podsložka")).st_mode)); }},
    {"pipe_is_not_replaced",
     [](SaveTarget& t) {
       // A rename would swap the pipe for a regular file, and opening it for writing would wait
       // for a reader. The check therefore asks whether it is still a pipe.
       EXPECT_EQ(::mkfifo(native(t.at("roura.jpg")).c_str(), 0644), 0);
       return t.at("roura.jpg");
     },
     Status::NotAFile,
     [](SaveTarget& t) {
       EXPECT_TRUE(S_ISFIFO(statOf(t.at("roura.jpg")).st_mode));
       EXPECT_EQ(t.entries().size(), 1);
     }},
    {"empty_name_is_refused", [](SaveTarget&) { return QString(); }, Status::WriteFailed,
     [](SaveTarget& t) { EXPECT_TRUE(t.entries().isEmpty()); }},
};

INSTANTIATE_TEST_SUITE_P(Targets, SaveTargetCase, testing::ValuesIn(kSaveCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Only root may give a file away; for anyone else the owner is ours anyway.
TEST_F(SaveTarget, ReplacedFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the file to another user";
  put("cizí.jpg", kOld, 0640);
  ASSERT_EQ(::chown(native(at("cizí.jpg")).c_str(), 4321, 4322), 0);
  ASSERT_EQ(writeFileAtomically(kNew, at("cizí.jpg")).status, Status::Ok);
  // Root's new files belong to root, so finding 4321 and 4322 here means the owner and group were
  // carried over to the replacement.
  const struct stat st = statOf(at("cizí.jpg"));
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(jpeg_fixtures::readFile(at("cizí.jpg")), kNew);
}

// The window's save, saveJpegFile, goes through the same rules and reports them.
TEST_F(SaveTarget, JpegSaveReportsWhyItRefused) {
  const Bitmap picture = jpeg_fixtures::smoothBitmap(32, 24);
  ImagingContext context;
  put("chráněný.jpg", kOld, 0444);
  const std::pair<QString, Status> targets[] = {
      {at("chráněný.jpg"), Status::ReadOnly},
      {at("žádná složka/x.jpg"), Status::FolderNotFound},
      {at("výstup.jpg"), Status::Ok},
  };
  for (const auto& [path, status] : targets)
    EXPECT_EQ(saveJpegFile(context, picture, JpegSettings{}, path).status, status)
        << path.toStdString();
  EXPECT_EQ(jpeg_fixtures::readFile(at("chráněný.jpg")), kOld);
  // Reading the width back from the saved file shows that the accepted target holds the encoded
  // picture and not merely some bytes.
  EXPECT_EQ(jpeg_fixtures::readFacts(jpeg_fixtures::readFile(at("výstup.jpg"))).width, 32);
}

// ---- sources that are not files ----

// Loads `path` off the test's thread: a load that blocks fails the test
// instead of hanging it, and `unblock` then frees the stuck reader.
Status loadWithin(const QString& path, const std::function<void()>& unblock = {}) {
  // The launch policy is given explicitly: a deferred task would only run inside get(), and the
  // timed wait could not catch a load that blocks.
  auto load = std::async(std::launch::async, [path] {
    const Result<LoadedPicture> picture = loadPictureFile(path);
    // The bitmap must be null, so this helper suits only paths whose load is expected to be
    // refused.
    EXPECT_TRUE(picture.value.bitmap.isNull());
    return picture.status;
  });
  if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "loading " << path.toStdString() << " blocked";
    if (unblock) unblock();
  }
  // get() waits for the thread to end. After a timeout it returns only if unblock has released the
  // reader, so a path that may block needs one.
  return load.get();
}

TEST(NonRegularSource, PipeIsRefusedWithoutBlocking) {
  QTemporaryDir dir;
  const QString pipe = dir.filePath(QString::fromUtf8("roura s názvem.jpg"));
  ASSERT_EQ(::mkfifo(native(pipe).c_str(), 0600), 0);
  const Status status = loadWithin(pipe, [&] {
    // A reader stuck opening the pipe continues once a writer appears, and closing again gives it
    // end of file. O_NONBLOCK makes this open fail at once if nobody is reading, so the rescue
    // cannot hang itself.
    const int fd = ::open(native(pipe).c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  EXPECT_EQ(status, Status::NotAFile);
}

TEST(NonRegularSource, FolderDeviceAndSocketAreRefused) {
  QTemporaryDir dir;
  const QString socketPath = dir.filePath("zásuvka.jpg");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = native(socketPath);
  // sun_path is a fixed array. The strict comparison leaves room for the terminating zero that the
  // size() + 1 below copies.
  ASSERT_LT(name.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  EXPECT_EQ(loadWithin(dir.path()), Status::NotAFile);
  EXPECT_EQ(loadWithin("/dev/null"), Status::NotAFile);
  // /dev/zero never reaches an end, so reading it to find out what it is would not finish.
  EXPECT_EQ(loadWithin("/dev/zero"), Status::NotAFile);
  EXPECT_EQ(loadWithin(socketPath), Status::NotAFile);
  // A path that does not exist has its own status and must not be lumped together with the wrong
  // kinds of file.
  EXPECT_EQ(loadWithin(dir.filePath("chybí.jpg")), Status::FileNotFound);
  ::close(sock);
}

TEST(NonRegularSource, LinkToAPictureStillLoads) {
  QTemporaryDir dir;
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(encodeJpeg(jpeg_fixtures::smoothBitmap(20, 10), JpegSettings{}, jpeg).status,
            Status::Ok);
  ASSERT_TRUE(jpeg_fixtures::writeFile(dir.filePath("foto.jpg"), jpeg));
  const QString link = dir.filePath(QString::fromUtf8("odkaz na foto.jpg"));
  // The link itself is no regular file, so the kind has to be judged by what it leads to.
  ASSERT_EQ(::symlink("foto.jpg", native(link).c_str()), 0);
  const Result<LoadedPicture> picture = loadPictureFile(link);
  EXPECT_EQ(picture.status, Status::Ok);
  EXPECT_EQ(picture.value.bitmap.width(), 20);
}

// Released pages come back from the file: the bytes read after the release
// are the file's, over several pages.
TEST(MappedSource, BytesStayTheFilesAfterTheirPagesAreReleased) {
  QTemporaryDir dir;
  // Three full pages of 4096 bytes and 17 bytes of a fourth, 12305 in all, so a partly filled last
  // page is covered too.
  std::vector<uint8_t> content(3 * 4096 + 17);
  // i * 7 repeats every 256 bytes and would make all pages alike. Adding the page number sets them
  // apart: the first bytes of the pages are 0, 1, 2 and 3, so a page mapped in the wrong place is
  // noticed.
  for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 7 + i / 4096);
  const QString path = dir.filePath(QString::fromUtf8("zdroj č.bmp"));
  ASSERT_TRUE(jpeg_fixtures::writeFile(path, content));
  MappedFile file;
  ASSERT_EQ(file.open(path).status, Status::Ok);
  // This comparison also touches every page, so there is something resident to release.
  ASSERT_TRUE(std::equal(content.begin(), content.end(), file.bytes().begin()));
  file.releaseResidentPages();
  ASSERT_EQ(file.bytes().size(), content.size());
  EXPECT_TRUE(std::equal(content.begin(), content.end(), file.bytes().begin()));
}

// ---- the command-line tool ----

struct CliRun {
  // The defaults describe a run that never finished; -1 cannot be mistaken for the exit code 1 the
  // test expects.
  bool finished = false;
  int exitCode = -1;
  QString err;
};

CliRun runCli(const QStringList& arguments) {
  QProcess process;
  process.start(VORLUX_CLI_PATH, arguments);
  CliRun run;
  run.finished = process.waitForFinished(20000);
  // A program that could not be started ends up here as well as one that ran over 20 seconds. The
  // second wait lets the killed process end before QProcess is destroyed.
  if (!run.finished) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitCode();
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

TEST_F(SaveTarget, CommandLineSaysWhyAndEndsWithOne) {
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(encodeJpeg(jpeg_fixtures::smoothBitmap(24, 16), JpegSettings{}, jpeg).status,
            Status::Ok);
  // The source is a valid JPEG, so the cases that save can fail only because of their target.
  put("zdroj.jpg", jpeg, 0644);
  put("chráněný.jpg", kOld, 0444);
  ASSERT_EQ(::mkfifo(native(at("roura.jpg")).c_str(), 0600), 0);
  const struct {
    QStringList arguments;
    const char* reason;
  } cases[] = {
      {{"--info", at("roura.jpg")}, "no regular file"},
      {{at("zdroj.jpg"), "-o", at("chráněný.jpg")}, "read-only"},
      {{at("zdroj.jpg"), "-o", at("není/x.jpg")}, "folder does not exist"},
      // Its links end in /proc/self/fd, a folder nobody may write to.
      {{at("zdroj.jpg"), "-o", "/dev/stdout"}, "no regular file"},
  };
  for (const auto& c : cases) {
    const CliRun run = runCli(c.arguments);
    ASSERT_TRUE(run.finished) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.exitCode, 1);
    // Only a fragment of the message is compared, so the wording around it may change.
    EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
  }
  EXPECT_EQ(jpeg_fixtures::readFile(at("chráněný.jpg")), kOld);
}

}  // namespace
