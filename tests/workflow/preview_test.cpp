#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>

#include "imaging/view/imaging_view.h"
#include "main_window/mouse_pointer.h"
#include "startup/app_state.h"
#include "workflow_fixture.h"

namespace {

const QString kCompress = QStringLiteral(" Došlo k chybě při komprimaci souboru !");

QString sizeLabel(int64_t bytes) { return QStringLiteral("%1 b.").arg(bytes); }

TEST_F(WorkflowTest, StartUpShowsTheFactorsWithoutAPreview) {
  EXPECT_EQ(w().Label1[0]->text(), QStringLiteral(" 35"));
  EXPECT_EQ(w().Label1[1]->text(), QStringLiteral(" 25"));
  EXPECT_EQ(w().Label1[3]->text(), QStringLiteral("0")) << "design caption, no preview made";
  EXPECT_TRUE(w().XObr[1]->bitmap().isNull());
  EXPECT_FALSE(MousePointer::isHourglass());
}

TEST_F(WorkflowTest, RefreshWithoutAPictureChangesNothing) {
  MousePointer::setHourglass();
  w().RefreshPreview();
  EXPECT_TRUE(MousePointer::isHourglass()) << "the pointer is not touched";
  MousePointer::setDefault();
  EXPECT_EQ(w().Label1[3]->text(), QStringLiteral("0"));
}

TEST_F(WorkflowTest, FactorBarsRewriteBothLabelsAndThePreview) {
  openGoodPicture();
  const QString before = w().Label1[3]->text();
  w().HScroll1[0]->setValue(100);
  EXPECT_EQ(w().Label1[0]->text(), QStringLiteral(" 100"));
  EXPECT_EQ(w().Label1[1]->text(), QStringLiteral(" 25"));
  EXPECT_EQ(w().XObr[0]->jpegSettings().chrominanceFactor, 100);
  EXPECT_EQ(w().Label1[3]->text(), sizeLabel(compressedSize(settingsShown())));
  EXPECT_NE(w().Label1[3]->text(), before);

  w().HScroll1[1]->setValue(1);
  EXPECT_EQ(w().Label1[0]->text(), QStringLiteral(" 100"));
  EXPECT_EQ(w().Label1[1]->text(), QStringLiteral(" 1"));
  EXPECT_EQ(w().XObr[0]->jpegSettings().luminanceFactor, 1);
  EXPECT_EQ(w().Label1[3]->text(), sizeLabel(compressedSize(settingsShown())));
  EXPECT_TRUE(w().XObr[0]->saveBuffer().empty());
  EXPECT_FALSE(MousePointer::isHourglass());
}

TEST_F(WorkflowTest, GrayscaleTurnsThePreviewGrayAndBack) {
  openGoodPicture();
  const QString colour = w().Label1[3]->text();
  const auto previewIsGray = [this] {
    const vorlux::Bitmap& b = w().XObr[1]->bitmap();
    for (int y = 0; y < b.height(); y += 7) {
      const uint8_t* p = b.row(y);
      for (int x = 0; x < b.width(); x += 5) {
        if (p[3 * x] != p[3 * x + 1] || p[3 * x + 1] != p[3 * x + 2]) return false;
      }
    }
    return true;
  };
  ASSERT_FALSE(previewIsGray());
  w().Check1->setChecked(true);
  EXPECT_TRUE(w().XObr[0]->jpegSettings().grayscale);
  EXPECT_TRUE(previewIsGray());
  EXPECT_EQ(w().Label1[3]->text(), sizeLabel(compressedSize(settingsShown())));
  w().Check1->setChecked(false);
  EXPECT_FALSE(previewIsGray());
  EXPECT_EQ(w().Label1[3]->text(), colour);
}

struct OptionCase {
  int index;
  vorlux::Subsampling mode;
};

class SubsamplingOptionTest : public WorkflowTest,
                              public ::testing::WithParamInterface<OptionCase> {};

TEST_P(SubsamplingOptionTest, OptionPassesItsIndexAndRecompresses) {
  openGoodPicture();
  // Start from another option, so the click is a change.
  w().Option1[GetParam().index == 1 ? 0 : 1]->setChecked(true);
  w().Option1[GetParam().index]->setChecked(true);
  EXPECT_EQ(w().XObr[0]->jpegSettings().subsampling, GetParam().mode);
  vorlux::JpegSettings expected = settingsShown();
  expected.subsampling = GetParam().mode;
  EXPECT_EQ(w().Label1[3]->text(), sizeLabel(compressedSize(expected)));
}

INSTANTIATE_TEST_SUITE_P(Options, SubsamplingOptionTest,
                         ::testing::Values(OptionCase{0, vorlux::Subsampling::Full},
                                           OptionCase{1, vorlux::Subsampling::Horizontal},
                                           OptionCase{2, vorlux::Subsampling::Both},
                                           OptionCase{3, vorlux::Subsampling::Vertical}));

TEST_F(WorkflowTest, SettingsSurviveAnotherOpen) {
  openGoodPicture();
  w().HScroll1[1]->setValue(60);
  w().Check1->setChecked(true);
  w().Option1[0]->setChecked(true);
  open(writePicture(QStringLiteral("other.jpg"), 320, 200));
  expectLoaded();
  const vorlux::JpegSettings s = settingsShown();
  EXPECT_EQ(s.luminanceFactor, 60);
  EXPECT_TRUE(s.grayscale);
  EXPECT_EQ(s.subsampling, vorlux::Subsampling::Full);
  EXPECT_EQ(w().Label1[3]->text(), sizeLabel(compressedSize(s)));
}

TEST_F(WorkflowTest, PointerShowsBusyWhileCompressing) {
  openGoodPicture();
  bool busyAtYield = false;
  QMetaObject::invokeMethod(
      &w(), [&] { busyAtYield = MousePointer::isHourglass(); }, Qt::QueuedConnection);
  w().HScroll1[0]->setValue(50);
  EXPECT_TRUE(busyAtYield);
  EXPECT_FALSE(MousePointer::isHourglass());
}

TEST_F(WorkflowTest, CompressionFailureFromASettingEmptiesTheWindow) {
  openGoodPicture();
  QMetaObject::invokeMethod(
      &w(), [this] { w().XObr[1]->LoadFromBuffer({}); }, Qt::QueuedConnection);
  w().Check1->setChecked(true);
  EXPECT_EQ(dialogs_.messages, QStringList{kCompress});
  expectEmpty();
  EXPECT_TRUE(w().Check1->isChecked()) << "settings stay";
}

TEST_F(WorkflowTest, ResizeRecompressesWhenLoaded) {
  openGoodPicture();
  w().Label1[3]->setText(QStringLiteral("stale"));
  w().resize(w().width() + 40, w().height() + 20);
  settle();
  expectLoaded();
  EXPECT_EQ(w().Label1[3]->text(), sizeLabel(compressedSize(settingsShown())));
}

}  // namespace
