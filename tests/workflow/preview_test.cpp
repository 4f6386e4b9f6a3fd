#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>

#include "view/picture_view.h"
#include "windows/mouse_pointer.h"
#include "workflow_fixture.h"

namespace {

const QString kCompress = QStringLiteral(" Došlo k chybě při komprimaci souboru !");

QString sizeLabel(int64_t bytes) { return QStringLiteral("%1 b.").arg(bytes); }

TEST_F(WorkflowTest, StartUpShowsTheFactorsWithoutAPreview) {
  EXPECT_EQ(w().ui.chrominanceValue->text(), QStringLiteral(" 35"));
  EXPECT_EQ(w().ui.luminanceValue->text(), QStringLiteral(" 25"));
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), QStringLiteral("0"))
      << "design caption, no preview made";
  EXPECT_FALSE(w().ui.previewView->hasPicture());
  EXPECT_FALSE(MousePointer::isHourglass());
}

TEST_F(WorkflowTest, RefreshWithoutAPictureChangesNothing) {
  MousePointer::setHourglass();
  w().controller().preview().refresh();
  EXPECT_FALSE(w().controller().preview().isRunning());
  EXPECT_TRUE(MousePointer::isHourglass()) << "the pointer is not touched";
  MousePointer::setDefault();
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), QStringLiteral("0"));
}

TEST_F(WorkflowTest, FactorBarsRewriteBothLabelsAndThePreview) {
  openGoodPicture();
  const QString before = w().ui.compressedSizeLabel->text();
  w().ui.chrominanceBar->setValue(100);
  settle();
  EXPECT_EQ(w().ui.chrominanceValue->text(), QStringLiteral(" 100"));
  EXPECT_EQ(w().ui.luminanceValue->text(), QStringLiteral(" 25"));
  EXPECT_EQ(session().settings.chrominanceFactor, 100);
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(settingsShown())));
  EXPECT_NE(w().ui.compressedSizeLabel->text(), before);

  w().ui.luminanceBar->setValue(1);
  settle();
  EXPECT_EQ(w().ui.chrominanceValue->text(), QStringLiteral(" 100"));
  EXPECT_EQ(w().ui.luminanceValue->text(), QStringLiteral(" 1"));
  EXPECT_EQ(session().settings.luminanceFactor, 1);
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(settingsShown())));
  EXPECT_FALSE(MousePointer::isHourglass());
}

TEST_F(WorkflowTest, GrayscaleTurnsThePreviewGrayAndBack) {
  openGoodPicture();
  const QString colour = w().ui.compressedSizeLabel->text();
  const auto previewIsGray = [this] {
    const vorlux::Bitmap& b = *w().ui.previewView->picture();
    for (int y = 0; y < b.height(); y += 7) {
      const uint8_t* p = b.row(y);
      for (int x = 0; x < b.width(); x += 5) {
        if (p[3 * x] != p[3 * x + 1] || p[3 * x + 1] != p[3 * x + 2]) return false;
      }
    }
    return true;
  };
  ASSERT_FALSE(previewIsGray());
  w().ui.grayscaleBox->setChecked(true);
  settle();
  EXPECT_TRUE(session().settings.grayscale);
  EXPECT_TRUE(previewIsGray());
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(settingsShown())));
  w().ui.grayscaleBox->setChecked(false);
  settle();
  EXPECT_FALSE(previewIsGray());
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), colour);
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
  w().ui.subsamplingOptions[GetParam().index == 1 ? 0 : 1]->setChecked(true);
  w().ui.subsamplingOptions[GetParam().index]->setChecked(true);
  settle();
  EXPECT_EQ(session().settings.subsampling, GetParam().mode);
  vorlux::JpegSettings expected = settingsShown();
  expected.subsampling = GetParam().mode;
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(expected)));
}

INSTANTIATE_TEST_SUITE_P(Options, SubsamplingOptionTest,
                         ::testing::Values(OptionCase{0, vorlux::Subsampling::Full},
                                           OptionCase{1, vorlux::Subsampling::Horizontal},
                                           OptionCase{2, vorlux::Subsampling::Both},
                                           OptionCase{3, vorlux::Subsampling::Vertical}));

TEST_F(WorkflowTest, SettingsSurviveAnotherOpen) {
  openGoodPicture();
  w().ui.luminanceBar->setValue(60);
  settle();
  w().ui.grayscaleBox->setChecked(true);
  settle();
  w().ui.subsamplingOptions[0]->setChecked(true);
  settle();
  open(writePicture(QStringLiteral("other.jpg"), 320, 200));
  expectLoaded();
  const vorlux::JpegSettings s = settingsShown();
  EXPECT_EQ(s.luminanceFactor, 60);
  EXPECT_TRUE(s.grayscale);
  EXPECT_EQ(s.subsampling, vorlux::Subsampling::Full);
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(s)));
}

TEST_F(WorkflowTest, ResizeRecompressesWhenLoaded) {
  openGoodPicture();
  w().ui.compressedSizeLabel->setText(QStringLiteral("stale"));
  w().resize(w().width() + 40, w().height() + 20);
  settle();
  expectLoaded();
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(settingsShown())));
}

}  // namespace
