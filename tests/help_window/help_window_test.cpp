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

#include "help_window/hfrm.h"
#include "main_window/ffrm.h"
#include "startup/app_state.h"
#include "support/scripted_dialogs.h"

namespace {

void writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

QByteArray rtfSaying(const QByteArray& words) {
  return R"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fcharset238 Arial;}}\f0 )" + words +
         R"(\par})";
}

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Startup::AppFolder = dir_.path() + "/";
    Startup::WorkArea = {0, 0, 1920 * 15, 1080 * 15};
    writeFile(path("Vorlux.rtf"), rtfSaying(R"(N\'e1vod k programu)"));
    writeFile(path("TessalySw.rtf"), rtfSaying(R"(Programy Tessaly)"));
    window_ = std::make_unique<FFRm>(dialogs_);
  }
  void TearDown() override {
    window_.reset();
    Startup::AppFolder.clear();
  }
  QString path(const char* name) const { return Startup::AppFolder + name; }
  HFrm& help() const { return *window_->helpWindow(); }
  QString shownText() const { return help().RText->toPlainText(); }

  QTemporaryDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<FFRm> window_;
};

struct LayoutCase {
  const char* name;
  std::function<void(FFRm&)> choose;
  QSize size;
  QPoint ok;
  bool document;
  bool sample;
  const char* text;  // what RText shows, for the document entries
};

class HelpLayouts : public HelpWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HelpLayouts, EachEntryLaysTheWindowOut) {
  const LayoutCase& c = GetParam();
  c.choose(*window_);
  ASSERT_NE(window_->helpWindow(), nullptr);
  EXPECT_EQ(help().size(), c.size);
  EXPECT_EQ(help().Command1->pos(), c.ok);
  EXPECT_EQ(help().Command1->size(), QSize(61, 23));
  EXPECT_EQ(help().RText->isVisibleTo(&help()), c.document);
  EXPECT_EQ(help().Image1->isVisibleTo(&help()), c.sample);
  if (c.document) {
    EXPECT_EQ(help().RText->size(), QSize(740, 539));
    EXPECT_EQ(shownText(), QString::fromUtf8(c.text));
  }
  if (c.sample) {
    EXPECT_EQ(help().Image1->geometry(), QRect(0, 0, 720, 500));
    EXPECT_EQ(help().Image1->pixmap().size(), QSize(720, 500));
  }
  EXPECT_TRUE(help().isVisible());
  // Modeless, a window of its own without an owner, no frame.
  EXPECT_EQ(help().windowModality(), Qt::NonModal);
  EXPECT_EQ(help().parentWidget(), nullptr);
  EXPECT_TRUE(help().windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(help().frameGeometry().size(), help().size());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, HelpLayouts,
    ::testing::Values(
        LayoutCase{"usage",
                   [](FFRm& w) { w.ZZE_Click(0); },
                   {740, 572},
                   {674, 544},
                   true,
                   false,
                   "Návod k programu\n"},
        LayoutCase{
            "about", [](FFRm& w) { w.ZZE_Click(1); }, {454, 248}, {12, 212}, false, false, nullptr},
        LayoutCase{"family",
                   [](FFRm& w) { w.ZZG_Click(0); },
                   {740, 572},
                   {674, 544},
                   true,
                   false,
                   "Programy Tessaly\n"},
        LayoutCase{"sample",
                   [](FFRm& w) { w.ZZG_Click(1); },
                   {720, 533},
                   {654, 505},
                   false,
                   true,
                   nullptr}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(HelpWindowTest, OneInstanceRelaidOutByEachChoice) {
  window_->ZZE_Click(0);
  HFrm* first = window_->helpWindow();
  window_->ZZE_Click(1);  // about after a document, while shown
  EXPECT_EQ(window_->helpWindow(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->size(), QSize(454, 248));
  EXPECT_FALSE(first->RText->isVisibleTo(first));
  EXPECT_EQ(first->Command1->pos(), QPoint(12, 212));
  // centred anew: (1920 - 454) / 2 and (1080 - 248) / 2
  EXPECT_EQ(first->pos(), QPoint(733, 416));
}

TEST_F(HelpWindowTest, ProgramyTessalyItselfDoesNothing) {
  window_->ZZE_Click(2);
  EXPECT_EQ(window_->helpWindow(), nullptr);
  window_->ZZG_Click(1);
  window_->ZZE_Click(2);
  EXPECT_EQ(help().size(), QSize(720, 533));
  EXPECT_TRUE(help().Image1->isVisibleTo(&help()));
}

TEST_F(HelpWindowTest, OkHidesAndTheNextChoiceShowsItAgain) {
  window_->ZZG_Click(0);
  HFrm* first = window_->helpWindow();
  first->Command1->click();
  EXPECT_FALSE(first->isVisible());
  window_->ZZE_Click(0);
  EXPECT_EQ(window_->helpWindow(), first);
  EXPECT_TRUE(first->isVisible());
}

TEST_F(HelpWindowTest, CentredInAWorkAreaAwayFromTheOrigin) {
  const struct {
    std::array<int32_t, 4> area;  // twips
    QPoint expected;              // pixels
  } cases[] = {
      {{300 * 15, 100 * 15, 1000 * 15, 800 * 15}, {430, 214}},  // task bar left and top
      {{0, 0, 11100 + 15 * 9, 8580 + 15 * 9}, {4, 4}},          // d / 2 = 67 twips: 4.47 pixels
      {{0, 0, 11100 - 30 * 15, 8580 - 40 * 15}, {-15, -20}},    // narrower: starts outside
  };
  for (const auto& c : cases) {
    Startup::WorkArea = c.area;
    window_->ZZE_Click(0);
    EXPECT_EQ(help().pos(), c.expected);
  }
}

TEST_F(HelpWindowTest, ADocumentEditedOnDiskShowsItsNewContent) {
  window_->ZZE_Click(0);
  EXPECT_EQ(shownText(), QString::fromUtf8("Návod k programu\n"));
  writeFile(path("Vorlux.rtf"), rtfSaying(R"(Nov\'e9 zn\'ecn\'ed)"));
  window_->ZZE_Click(0);
  EXPECT_EQ(shownText(), QString::fromUtf8("Nové znění\n"));
}

TEST_F(HelpWindowTest, AnInstalledProgramReadsItsDocumentsFromShare) {
  const QString prefix = dir_.path() + QString::fromUtf8("/předpona s mezerou");
  ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
  ASSERT_TRUE(QDir().mkpath(prefix + "/share/vorlux"));
  ASSERT_TRUE(QFile::rename(path("Vorlux.rtf"), prefix + "/share/vorlux/Vorlux.rtf"));
  Startup::AppFolder = prefix + "/bin/";
  window_->ZZE_Click(0);
  EXPECT_EQ(shownText(), QString::fromUtf8("Návod k programu\n"));
}

TEST_F(HelpWindowTest, AMissingOrUnreadableDocumentShowsAShortLine) {
  window_->ZZE_Click(0);
  ASSERT_TRUE(shownText().startsWith(QString::fromUtf8("Návod")));
  QFile::remove(path("TessalySw.rtf"));
  window_->ZZG_Click(0);
  EXPECT_EQ(shownText(), QString::fromUtf8("Dokument TessalySw.rtf nelze načíst."));
  EXPECT_TRUE(help().isVisible());
  EXPECT_EQ(help().size(), QSize(740, 572));

  writeFile(path("Vorlux.rtf"), "plain text, not a document");
  window_->ZZE_Click(0);
  EXPECT_EQ(shownText(), QString::fromUtf8("Dokument Vorlux.rtf nelze načíst."));
}

TEST_F(HelpWindowTest, ClosingTheMainWindowClosesTheHelpWindow) {
  window_->show();
  window_->ZZE_Click(0);
  QPointer<HFrm> help = window_->helpWindow();
  ASSERT_TRUE(help && help->isVisible());
  window_->close();
  EXPECT_TRUE(help.isNull() || !help->isVisible());
  window_.reset();
  EXPECT_TRUE(help.isNull());
}

}  // namespace
