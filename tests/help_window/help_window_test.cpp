/*
 * Drives a real MainWindow through its menu actions and checks the help window they open: its
 * layout, position, text and lifetime. The fixture writes small RTF documents into a temporary
 * folder and hands that folder to the main window, together with a work area and scripted dialogs.
 * Work areas are given in twips, 15 to a pixel, while the window's geometry is checked in pixels.
 * The help window does not exist until a menu entry has been chosen, so tests trigger one before
 * they look at it.
 */
#include "windows/help_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <functional>
#include <memory>

#include "support/scripted_dialogs.h"
#include "windows/main_window.h"
#include "windows/twips.h"

namespace vorlux {

namespace {

// A failed ASSERT leaves only this function, not the calling test. The data reaches the disk when
// file is destroyed at the end.
void writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

// Code page 1250 makes escapes such as \'e1 read as Czech letters, here á. The closing \par is why
// the expected texts end in a line break.
QByteArray rtfSaying(const QByteArray& words) {
  return R"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fcharset238 Arial;}}\f0 )" + words +
         R"(\par})";
}

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    writeFile(path("Vorlux.rtf"), rtfSaying(R"(N\'e1vod k programu)"));
    writeFile(path("TessalySw.rtf"), rtfSaying(R"(Programy Tessaly)"));
    makeWindow({0, 0, 1920 * 15, 1080 * 15});
  }
  void makeWindow(const WorkArea& area, const QString& appFolder = QString()) {
    // Destroys the previous main window before the new one is built, so the two never exist
    // together.
    window_.reset();
    MainWindowContext context;
    context.appFolder = appFolder.isEmpty() ? dir_.path() + "/" : appFolder;
    context.workArea = area;
    window_ = std::make_unique<MainWindow>(dialogs_, context);
  }
  QString path(const char* name) const { return dir_.path() + "/" + name; }
  // Dereferences the pointer unchecked, so it may be used only after a menu choice has created the
  // window.
  HelpWindow& help() const { return *window_->helpWindow(); }
  QString shownText() const { return help().documentArea()->toPlainText(); }

  // The order of these members matters: they are destroyed from the last up, so window_ goes while
  // the dialogs and the folder still exist.
  QTemporaryDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<MainWindow> window_;
};

// One menu entry and the layout it must produce. text may be null only where document is false,
// since it is read only for documents.
struct LayoutCase {
  const char* name;
  std::function<void(MainWindow&)> choose;
  QSize size;
  QPoint ok;
  bool document;
  bool sample;
  const char* text;  // what the document area shows, for the document entries
};

class HelpLayouts : public HelpWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HelpLayouts, EachEntryLaysTheWindowOut) {
  const LayoutCase& c = GetParam();
  c.choose(*window_);
  // ASSERT, because help() below would dereference a null pointer.
  ASSERT_NE(window_->helpWindow(), nullptr);
  EXPECT_EQ(help().size(), c.size);
  EXPECT_EQ(help().okButton()->pos(), c.ok);
  EXPECT_EQ(help().okButton()->size(), QSize(61, 23));
  // isVisibleTo asks whether the child would show along with its window, so the answer reflects
  // the child's own hidden state.
  EXPECT_EQ(help().documentArea()->isVisibleTo(&help()), c.document);
  EXPECT_EQ(help().samplePicture()->isVisibleTo(&help()), c.sample);
  if (c.document) {
    EXPECT_EQ(help().documentArea()->size(), QSize(740, 539));
    EXPECT_EQ(shownText(), QString::fromUtf8(c.text));
  }
  if (c.sample) {
    EXPECT_EQ(help().samplePicture()->geometry(), QRect(0, 0, 720, 500));
    EXPECT_EQ(help().samplePicture()->pixmap().size(), QSize(720, 500));
  }
  EXPECT_TRUE(help().isVisible());
  // Modeless, a window of its own without an owner, no frame.
  EXPECT_EQ(help().windowModality(), Qt::NonModal);
  EXPECT_EQ(help().parentWidget(), nullptr);
  EXPECT_TRUE(help().windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(help().frameGeometry().size(), help().size());
}

// In the document and sample layouts the OK button ends 5 pixels from the right and bottom edges:
// 674 + 61 = 735 of 740, and 544 + 23 = 567 of 572. The last argument names each test after its
// case, so the names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Entries, HelpLayouts,
    ::testing::Values(LayoutCase{"usage",
                                 [](MainWindow& w) { w.ui.usageAction->trigger(); },
                                 {740, 572},
                                 {674, 544},
                                 true,
                                 false,
                                 "Návod k programu\n"},
                      LayoutCase{"about",
                                 [](MainWindow& w) { w.ui.aboutAction->trigger(); },
                                 {454, 248},
                                 {12, 212},
                                 false,
                                 false,
                                 nullptr},
                      LayoutCase{"family",
                                 [](MainWindow& w) { w.ui.familyTextAction->trigger(); },
                                 {740, 572},
                                 {674, 544},
                                 true,
                                 false,
                                 "Programy Tessaly\n"},
                      LayoutCase{"sample",
                                 [](MainWindow& w) { w.ui.sampleAction->trigger(); },
                                 {720, 533},
                                 {654, 505},
                                 false,
                                 true,
                                 nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

// The pointer is kept from the first choice, to prove that the second one reuses the same window
// and leaves nothing of the document layout behind.
TEST_F(HelpWindowTest, OneInstanceRelaidOutByEachChoice) {
  window_->ui.usageAction->trigger();
  HelpWindow* first = window_->helpWindow();
  window_->ui.aboutAction->trigger();  // about after a document, while shown
  EXPECT_EQ(window_->helpWindow(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->size(), QSize(454, 248));
  EXPECT_FALSE(first->documentArea()->isVisibleTo(first));
  EXPECT_EQ(first->okButton()->pos(), QPoint(12, 212));
  // centred anew: (1920 - 454) / 2 and (1080 - 248) / 2
  EXPECT_EQ(first->pos(), QPoint(733, 416));
}

// Tried both before any help window exists, where none may be created, and after the sample was
// shown, where its layout must stay.
TEST_F(HelpWindowTest, TheFamilySubMenuItselfDoesNothing) {
  window_->ui.familyMenu->trigger();
  EXPECT_EQ(window_->helpWindow(), nullptr);
  window_->ui.sampleAction->trigger();
  window_->ui.familyMenu->trigger();
  EXPECT_EQ(help().size(), QSize(720, 533));
  EXPECT_TRUE(help().samplePicture()->isVisibleTo(&help()));
}

// OK only hides the window: the same object must come back at the next choice, so the pointer
// stays usable.
TEST_F(HelpWindowTest, OkHidesAndTheNextChoiceShowsItAgain) {
  window_->ui.familyTextAction->trigger();
  HelpWindow* first = window_->helpWindow();
  first->okButton()->click();
  EXPECT_FALSE(first->isVisible());
  window_->ui.usageAction->trigger();
  EXPECT_EQ(window_->helpWindow(), first);
  EXPECT_TRUE(first->isVisible());
}

TEST_F(HelpWindowTest, CentredInAWorkAreaAwayFromTheOrigin) {
  // The fields are left, top, width and height. For the 740x572 window the first case gives 300 +
  // (1000 - 740) / 2 = 430 and 100 + (800 - 572) / 2 = 214. In the others 11100 and 8580 are 740
  // and 572 pixels in twips, so the rest of each sum is the space left over or lacking.
  const struct {
    WorkArea area;    // twips
    QPoint expected;  // pixels
  } cases[] = {
      {{300 * 15, 100 * 15, 1000 * 15, 800 * 15}, {430, 214}},  // task bar left and top
      {{0, 0, 11100 + 15 * 9, 8580 + 15 * 9}, {4, 4}},          // d / 2 = 67 twips: 4.47 pixels
      {{0, 0, 11100 - 30 * 15, 8580 - 40 * 15}, {-15, -20}},    // narrower: starts outside
  };
  for (const auto& c : cases) {
    // The work area is handed over when the main window is built, so each case needs a new one.
    makeWindow(c.area);
    window_->ui.usageAction->trigger();
    EXPECT_EQ(help().pos(), c.expected);
  }
}

TEST_F(HelpWindowTest, ADocumentEditedOnDiskShowsItsNewContent) {
  window_->ui.usageAction->trigger();
  EXPECT_EQ(shownText(), QString::fromUtf8("Návod k programu\n"));
  // Rewritten while the help window is still open on the old text, so choosing the same entry
  // again has to read the file anew.
  writeFile(path("Vorlux.rtf"), rtfSaying(R"(Nov\'e9 zn\'ecn\'ed)"));
  window_->ui.usageAction->trigger();
  EXPECT_EQ(shownText(), QString::fromUtf8("Nové znění\n"));
}

TEST_F(HelpWindowTest, AnInstalledProgramReadsItsDocumentsFromShare) {
  // A space and a non-ASCII letter in the prefix check that the path survives both.
  const QString prefix = dir_.path() + QString::fromUtf8("/předpona s mezerou");
  ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
  ASSERT_TRUE(QDir().mkpath(prefix + "/share/vorlux"));
  // Moved, not copied, so the text can come only from the share folder beside bin. The folders are
  // made first because a rename does not create them.
  ASSERT_TRUE(QFile::rename(path("Vorlux.rtf"), prefix + "/share/vorlux/Vorlux.rtf"));
  makeWindow({0, 0, 1920 * 15, 1080 * 15}, prefix + "/bin/");
  window_->ui.usageAction->trigger();
  EXPECT_EQ(shownText(), QString::fromUtf8("Návod k programu\n"));
}

TEST_F(HelpWindowTest, AMissingOrUnreadableDocumentShowsAShortLine) {
  // A good document is loaded first, so that old text left standing after the failed load would be
  // noticed.
  window_->ui.usageAction->trigger();
  ASSERT_TRUE(shownText().startsWith(QString::fromUtf8("Návod")));
  QFile::remove(path("TessalySw.rtf"));
  window_->ui.familyTextAction->trigger();
  EXPECT_EQ(shownText(), QString::fromUtf8("Dokument TessalySw.rtf nelze načíst."));
  EXPECT_TRUE(help().isVisible());
  // A failed load keeps the ordinary document layout; only the text changes.
  EXPECT_EQ(help().size(), QSize(740, 572));

  // The file exists and can be opened this time, but lacks the RTF header, and must end in the
  // same message as a missing one.
  writeFile(path("Vorlux.rtf"), "plain text, not a document");
  window_->ui.usageAction->trigger();
  EXPECT_EQ(shownText(), QString::fromUtf8("Dokument Vorlux.rtf nelze načíst."));
}

TEST_F(HelpWindowTest, ClosingTheMainWindowClosesTheHelpWindow) {
  window_->show();
  window_->ui.usageAction->trigger();
  // QPointer turns null when the window is deleted, so it can be checked afterwards without
  // touching freed memory.
  QPointer<HelpWindow> help = window_->helpWindow();
  ASSERT_TRUE(help && help->isVisible());
  window_->close();
  // Closing may either hide or delete the help window; both are accepted here.
  EXPECT_TRUE(help.isNull() || !help->isVisible());
  // The help window has no parent widget, so Qt's parent chain will not delete it; it must still
  // be gone once the main window is destroyed.
  window_.reset();
  EXPECT_TRUE(help.isNull());
}

}  // namespace

}  // namespace vorlux
