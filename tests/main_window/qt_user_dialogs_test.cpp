// The real dialogs, answered by a timer while they run modally.
#include "windows/qt_user_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/qstring_printer.h"

namespace vorlux {

namespace {

// Runs `answer` on the modal dialog of type T as soon as it is up.
template <typename T>
void whenShown(std::function<void(T*)> answer) {
  // Call this before the dialog opens: the dialog blocks its caller, and its own event loop is
  // what lets the timer tick. The timer lives on the heap because it outlasts this call. A modal
  // widget of another type is passed over and the polling goes on.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // Stopped before the answer runs, since an answer may itself run an event loop, where
      // another tick would answer twice. Deletion is deferred because this handler still belongs
      // to the timer.
      timer->stop();
      timer->deleteLater();
      answer(dialog);
    }
  });
  timer->start();
}

// Types `name` into the dialog's file name field, as a user would.
// QFileDialog::selectFile leaves the field alone once it has the focus,
// which the dialog gets at some point after it is shown.
void typeFileName(QFileDialog* dialog, const QString& name) {
  // fileNameEdit is the object name inside Qt's own dialog, so a native dialog would have no such
  // field. A failed ASSERT leaves only this function, and the caller's answer goes on to accept.
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(field, nullptr);
  field->setText(name);
}

class QtDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { QCoreApplication::setApplicationName(QStringLiteral("Vorlux")); }
  QtUserDialogs dialogs;
};

// The answer copies everything out before the click, which closes the box and lets message()
// return. Capturing locals by reference works here because the answer runs while message() is
// blocked.
TEST_F(QtDialogsTest, MessageHasOnlyOkAndTheApplicationsCaption) {
  QString title, text;
  int buttons = 0;
  whenShown<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });
  // The leading space is part of the text and must come through untrimmed.
  dialogs.message(QStringLiteral(" Došlo k chybě při nahrávání souboru !"));
  EXPECT_EQ(title, QStringLiteral("Vorlux"));
  EXPECT_EQ(text, QStringLiteral(" Došlo k chybě při nahrávání souboru !"));
  EXPECT_EQ(buttons, 1);
}

TEST_F(QtDialogsTest, InputStartsEmptyAndReturnsTheTypedText) {
  QString label, initial;
  whenShown<QInputDialog>([&](QInputDialog* dialog) {
    label = dialog->labelText();
    // Read before setTextValue, or the check for an empty start would see 640.
    initial = dialog->textValue();
    dialog->setTextValue(QStringLiteral("640"));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(dialogs.inputText(QStringLiteral("Zadejte novou šířku")), QStringLiteral("640"));
  EXPECT_EQ(label, QStringLiteral("Zadejte novou šířku"));
  EXPECT_TRUE(initial.isEmpty());
}

TEST_F(QtDialogsTest, CancelledInputGivesEmptyText) {
  whenShown<QInputDialog>([](QInputDialog* dialog) {
    // Text is entered before cancelling, so the empty result shows that it was dropped. QString()
    // also equals an empty string that is not null.
    dialog->setTextValue(QStringLiteral("123"));
    dialog->reject();
  });
  EXPECT_EQ(dialogs.inputText(QStringLiteral("Výška")), QString());
}

// Adds a temporary folder with an empty picture file in it. Spaces, accented letters and an
// upper-case extension in the path must all survive the trip through the dialog.
class FileDialogTest : public QtDialogsTest {
 protected:
  void SetUp() override {
    QtDialogsTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    picture = folder.filePath(QStringLiteral("Fotky z léta/moře 1.JPG"));
    // QFile creates no folders, so the subfolder has to exist before the file is opened for
    // writing.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Fotky z léta")));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QTemporaryDir folder;
  QString picture;
};

TEST_F(FileDialogTest, OpenPreselectsTheInitialFileInItsFolder) {
  FileDialogSetup setup;
  setup.initialPath = picture;
  // Descriptions and patterns alternate between the bars, so these four parts make two filters;
  // the closing bar must not add a third.
  setup.filter = QStringLiteral("Soubor  *.JPG|*.JPG|Soubor  *.PNG|*.PNG|");
  setup.fileMustExist = true;
  QString directory;
  QStringList filters;
  QFileDialog::FileMode mode{};
  whenShown<QFileDialog>([&](QFileDialog* dialog) {
    directory = dialog->directory().absolutePath();
    filters = dialog->nameFilters();
    mode = dialog->fileMode();
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // QFileDialog makes accept() protected. Calling it through QDialog compiles and, being
    // virtual, still runs the file dialog's own version. Nothing is typed first, so only the
    // preselected file can be the result.
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(dialogs.openFile(setup), picture);
  EXPECT_EQ(directory, QFileInfo(picture).absolutePath());
  EXPECT_EQ(filters.size(), 2);
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
}

TEST_F(FileDialogTest, CancelGivesEmptyPath) {
  FileDialogSetup setup;
  // The closing slash makes this a folder with no file to preselect.
  setup.initialPath = folder.path() + QLatin1Char('/');
  whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(dialogs.openFile(setup), QString());
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  FileDialogSetup setup;
  setup.initialPath = folder.path();
  setup.filter = QStringLiteral("Soubor  *.JPG|*.JPG");
  setup.defaultExtension = QStringLiteral("JPG");
  setup.confirmOverwrite = true;
  bool confirms = false;
  QString suffix;
  whenShown<QFileDialog>([&](QFileDialog* dialog) {
    confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    suffix = dialog->defaultSuffix();
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Typed without an extension, so the .JPG in the result can only come from the default suffix.
    // No such file exists, hence no question about replacing appears; only the dialog's option for
    // it is checked.
    typeFileName(dialog, QStringLiteral("výsledek"));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(dialogs.saveFile(setup), folder.filePath(QStringLiteral("výsledek.JPG")));
  EXPECT_TRUE(confirms);
  EXPECT_EQ(suffix, QStringLiteral("JPG"));
}

TEST_F(FileDialogTest, ChosenFilterEntryIsOfferedAgain) {
  FileDialogSetup setup;
  setup.initialPath = folder.path();
  setup.filter = QStringLiteral("Soubor  *.JPG|*.JPG|Soubor  *.PNG|*.PNG|");
  whenShown<QFileDialog>([](QFileDialog* dialog) {
    // The second filter is chosen because the first is what a fresh dialog would offer anyway. The
    // next openFile call gets the same setup, so the choice has to be remembered outside it.
    dialog->selectNameFilter(dialog->nameFilters().value(1));
    typeFileName(dialog, QStringLiteral("a.PNG"));
    static_cast<QDialog*>(dialog)->accept();
  });
  dialogs.openFile(setup);
  QString offered, png;
  whenShown<QFileDialog>([&](QFileDialog* dialog) {
    offered = dialog->selectedNameFilter();
    png = dialog->nameFilters().value(1);
    dialog->reject();
  });
  dialogs.openFile(setup);
  // value(1) gives an empty string if the list is too short; this check rules that out.
  EXPECT_TRUE(png.contains(QStringLiteral("*.PNG")));
  EXPECT_TRUE(offered.contains(QStringLiteral("*.PNG")));
}

// Targets the save dialog refuses before anything is written; the user is
// told why and chooses again.
struct RefusedTarget {
  // The name becomes the test's name. The paths must match what the test creates, except for the
  // folder that is meant to be missing.
  const char* name;
  const char* path;  // inside the test folder
  const char* why;   // start of the warning
};

// FileDialogTest is a plain fixture, so the parameter comes in through WithParamInterface instead
// of TestWithParam.
class SaveDialogRefusal : public FileDialogTest,
                          public ::testing::WithParamInterface<RefusedTarget> {};

TEST_P(SaveDialogRefusal, AsksAgainAndWritesNothing) {
  const QString readOnlyFolder = folder.filePath(QStringLiteral("jen čtení"));
  ASSERT_TRUE(QDir().mkpath(readOnlyFolder));
  const QString readOnlyFile = folder.filePath(QStringLiteral("hotový.JPG"));
  {
    // The block closes the file, which writes "old" to disk before the permissions are taken away.
    QFile file(readOnlyFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }
  ASSERT_TRUE(QFile::setPermissions(readOnlyFile, QFile::ReadOwner | QFile::ReadGroup));
  // The execute permission stays, as without it the folder's entries could not be reached at all.
  ASSERT_TRUE(QFile::setPermissions(readOnlyFolder, QFile::ReadOwner | QFile::ExeOwner));

  FileDialogSetup setup;
  setup.initialPath = folder.path();
  setup.filter = QStringLiteral("Soubor  *.JPG|*.JPG");
  setup.defaultExtension = QStringLiteral("JPG");
  // Keeps Qt's question about replacing a file away, so the message box answered below is the
  // refusal.
  setup.confirmOverwrite = false;
  const QString target = folder.filePath(QString::fromUtf8(GetParam().path));
  QString warning;
  bool askedAgain = false;
  // Each answer arms the next one: the save dialog, the warning, then the save dialog again. The
  // warning's answer is armed only after accept() returns, so the warning has to come once the
  // dialog is done; a box opened inside accept() would block before that.
  whenShown<QFileDialog>([&](QFileDialog* dialog) {
    typeFileName(dialog, target);
    static_cast<QDialog*>(dialog)->accept();
    whenShown<QMessageBox>([&](QMessageBox* box) {
      warning = box->text();
      box->button(QMessageBox::Ok)->click();
      whenShown<QFileDialog>([&](QFileDialog* again) {
        askedAgain = true;
        // Cancelling the second round ends saveFile with an empty path.
        again->reject();
      });
    });
  });
  EXPECT_EQ(dialogs.saveFile(setup), QString());
  EXPECT_TRUE(warning.startsWith(QString::fromUtf8(GetParam().why))) << warning.toStdString();
  EXPECT_TRUE(askedAgain);
  // Reading the file back shows that the refusal came before it was truncated or replaced.
  QFile old(readOnlyFile);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old"));
  // Write permission returns so that the temporary folder can be cleared away with the fixture.
  QFile::setPermissions(readOnlyFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveDialogRefusal,
    ::testing::Values(RefusedTarget{"MissingFolder", "chybí/výstup.JPG", "Složka "},
                      RefusedTarget{"ReadOnlyFile", "hotový.JPG", "Soubor hotový.JPG je jen"},
                      RefusedTarget{"ReadOnlyFolder", "jen čtení/nový.JPG", "Do složky "}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace

}  // namespace vorlux
