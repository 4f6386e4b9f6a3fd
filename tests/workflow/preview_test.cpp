/*
 * Works the settings controls of a real main window and checks that its labels, tooltip and
 * preview follow them. A test loads a picture, changes a control, calls settle() so that queued
 * events and the preview job are finished, and then reads the window. Expected sizes are not
 * stored numbers: compressedSize(settingsShown()) encodes the session's source again with the
 * settings read back from the controls. The quality figures are likewise measured again from the
 * source and the preview, then compared with those parsed out of the tooltip.
 */
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <limits>
#include <optional>

#include "app/quality_text.h"
#include "imaging/metrics/quality_metrics.h"
#include "view/picture_view.h"
#include "windows/mouse_pointer.h"
#include "workflow_fixture.h"

namespace vorlux {

namespace {

const QString kCompress = QStringLiteral(" Došlo k chybě při komprimaci souboru !");

// 5321 bytes give "5321 b.", without digit grouping; the label is compared as a whole string, so
// the space and the full stop count.
QString sizeLabel(int64_t bytes) { return QStringLiteral("%1 b.").arg(bytes); }

TEST_F(WorkflowTest, StartUpShowsTheFactorsWithoutAPreview) {
  EXPECT_EQ(w().ui.chrominanceValue->text(), QStringLiteral(" 35"));
  EXPECT_EQ(w().ui.luminanceValue->text(), QStringLiteral(" 25"));
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), QStringLiteral("0"))
      << "design caption, no preview made";
  EXPECT_FALSE(w().ui.previewView->hasPicture());
  EXPECT_FALSE(mouse_pointer::isHourglass());
}

TEST_F(WorkflowTest, RefreshWithoutAPictureChangesNothing) {
  // The hourglass is set first because a refresh that put the pointer back to default would go
  // unnoticed if it already was the default.
  mouse_pointer::setHourglass();
  w().controller().preview().refresh();
  EXPECT_FALSE(w().controller().preview().isRunning());
  EXPECT_TRUE(mouse_pointer::isHourglass()) << "the pointer is not touched";
  mouse_pointer::setDefault();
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
  // Without this check a label that was never rewritten could still pass, if both factors happened
  // to give the same size.
  EXPECT_NE(w().ui.compressedSizeLabel->text(), before);

  // Moving the second bar while the first stands at 100 shows that a change of one factor does not
  // reset the other.
  w().ui.luminanceBar->setValue(1);
  settle();
  EXPECT_EQ(w().ui.chrominanceValue->text(), QStringLiteral(" 100"));
  EXPECT_EQ(w().ui.luminanceValue->text(), QStringLiteral(" 1"));
  EXPECT_EQ(session().settings.luminanceFactor, 1);
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(settingsShown())));
  EXPECT_FALSE(mouse_pointer::isHourglass());
}

TEST_F(WorkflowTest, GrayscaleTurnsThePreviewGrayAndBack) {
  openGoodPicture();
  const QString colour = w().ui.compressedSizeLabel->text();
  // Samples every fifth pixel of every seventh row, 128 x 69 points for a 640 x 480 picture, and
  // calls it gray when the three bytes of each sampled pixel are equal. It dereferences the
  // preview's picture, so one must be loaded.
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
  // Stops the test if the preview has no colour to lose, since the gray check further down would
  // then prove nothing.
  ASSERT_FALSE(previewIsGray());
  w().ui.grayscaleBox->setChecked(true);
  settle();
  EXPECT_TRUE(session().settings.grayscale);
  EXPECT_TRUE(previewIsGray());
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(settingsShown())));
  w().ui.grayscaleBox->setChecked(false);
  settle();
  EXPECT_FALSE(previewIsGray());
  // Going back to colour must give the very same size as before, so nothing of the gray state may
  // linger.
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), colour);
}

// Ties a button's position in ui.subsamplingOptions to the mode it must set.
struct OptionCase {
  int index;
  vorlux::Subsampling mode;
};

class SubsamplingOptionTest : public WorkflowTest,
                              public ::testing::WithParamInterface<OptionCase> {};

TEST_P(SubsamplingOptionTest, OptionChoosesItsModeAndRecompresses) {
  openGoodPicture();
  // Start from another option, so the click is a change.
  w().ui.subsamplingOptions[GetParam().index == 1 ? 0 : 1]->setChecked(true);
  // No settle() stands between the two clicks, so this one may come while the preview for the
  // first is still being made; only the last choice counts.
  w().ui.subsamplingOptions[GetParam().index]->setChecked(true);
  settle();
  EXPECT_EQ(session().settings.subsampling, GetParam().mode);
  // settingsShown() finds the mode through the kSubsamplingChoices table. Writing the case's own
  // mode over it keeps the expected size independent of that table.
  vorlux::JpegSettings expected = settingsShown();
  expected.subsampling = GetParam().mode;
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(expected)));
}

INSTANTIATE_TEST_SUITE_P(Options, SubsamplingOptionTest,
                         ::testing::Values(OptionCase{0, vorlux::Subsampling::Full},
                                           OptionCase{1, vorlux::Subsampling::Horizontal},
                                           OptionCase{2, vorlux::Subsampling::Both},
                                           OptionCase{3, vorlux::Subsampling::Vertical}));

// The figures in the compressed size's tooltip, read back; nullopt when the
// tooltip does not hold them.
std::optional<vorlux::QualityMetrics> figuresIn(const QString& tooltip) {
  // Anchored at both ends, so extra text makes it fail. SSIM has to begin with 0 and PSNR has to
  // be digits, so the "1,0000" and "∞" of an unchanged picture read as nullopt.
  static const QRegularExpression kFigures(QStringLiteral(
      "^Kvalita: SSIMULACRA2 (-?\\d+,\\d) · SSIM (0,\\d{4}) · PSNR (\\d+,\\d{2}) dB$"));
  const QRegularExpressionMatch m = kFigures.match(tooltip);
  if (!m.hasMatch()) return std::nullopt;
  vorlux::QualityMetrics q;
  q.ssimulacra2 = m.captured(1).replace(',', '.').toDouble();
  q.ssim = m.captured(2).replace(',', '.').toDouble();
  q.psnr = m.captured(3).replace(',', '.').toDouble();
  return q;
}

TEST_F(WorkflowTest, CompressedSizeTooltipGivesThePreviewsQualityAndTheLabelStays) {
  openGoodPicture();
  // A fatal gtest assertion needs a function returning void, and this lambda returns the figures
  // for later comparison. A tooltip that cannot be read is therefore recorded as a failure, and
  // default figures are returned.
  const auto expectFiguresOfThePreview = [this] {
    const auto shown = figuresIn(w().ui.compressedSizeLabel->toolTip());
    if (!shown) {
      ADD_FAILURE() << "tooltip: " << w().ui.compressedSizeLabel->toolTip().toStdString();
      return vorlux::QualityMetrics{};
    }
    const vorlux::QualityMetrics actual =
        vorlux::measureQuality(*session().source(), *w().ui.previewView->picture()).value;
    // Each tolerance is half a unit of the last digit shown: one decimal allows 0.05, four allow
    // 5e-5 and two allow 5e-3. A score of 84.2649 shown as 84,3 is off by 0.0351 and passes.
    EXPECT_NEAR(shown->ssimulacra2, actual.ssimulacra2, 0.05);
    EXPECT_NEAR(shown->ssim, actual.ssim, 5e-5);
    EXPECT_NEAR(shown->psnr, actual.psnr, 5e-3);
    EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(settingsShown())));
    return *shown;
  };
  const vorlux::QualityMetrics fine = expectFiguresOfThePreview();
  const QRect designed = w().ui.compressedSizeLabel->geometry();

  w().ui.luminanceBar->setValue(220);
  settle();
  const vorlux::QualityMetrics coarse = expectFiguresOfThePreview();
  // A higher factor compresses more coarsely, so all three figures have to fall; a tooltip left
  // from the first preview would fail here.
  EXPECT_LT(coarse.ssimulacra2, fine.ssimulacra2);
  EXPECT_LT(coarse.ssim, fine.ssim);
  EXPECT_LT(coarse.psnr, fine.psnr);
  EXPECT_EQ(w().ui.compressedSizeLabel->geometry(), designed);

  open(writeJunk(QStringLiteral("rozbitý.jpg")));
  expectEmpty();  // the tooltip goes with the preview
}

TEST(QualityText, CzechDecimalCommasAndTheEdgeFigures) {
  // The figures sit where rounding matters: 99.96 carries over to 100,0 and 0.99996 to 1,0000,
  // while -12.345 becomes -12,3. Infinite PSNR has its own sign, and no quality at all gives an
  // empty text.
  struct Case {
    std::optional<vorlux::QualityMetrics> quality;
    const char* text;
  } cases[] = {
      {vorlux::QualityMetrics{84.2649, 0.97314, 38.5249, 0},
       "Kvalita: SSIMULACRA2 84,3 · SSIM 0,9731 · PSNR 38,52 dB"},
      {vorlux::QualityMetrics{99.96, 0.99996, 123.456, 0},
       "Kvalita: SSIMULACRA2 100,0 · SSIM 1,0000 · PSNR 123,46 dB"},
      {vorlux::QualityMetrics{100.0, 1.0, std::numeric_limits<double>::infinity(), 0},
       "Kvalita: SSIMULACRA2 100,0 · SSIM 1,0000 · PSNR ∞ dB"},
      {vorlux::QualityMetrics{-12.345, 0.41, 9.5, 0},
       "Kvalita: SSIMULACRA2 -12,3 · SSIM 0,4100 · PSNR 9,50 dB"},
      {std::nullopt, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quality_text::tooltip(c.quality), QString::fromUtf8(c.text));
}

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
  // Read from the controls after the second open, so it shows that they were not reset; the size
  // label below shows that the new picture was compressed with them.
  const vorlux::JpegSettings s = settingsShown();
  EXPECT_EQ(s.luminanceFactor, 60);
  EXPECT_TRUE(s.grayscale);
  EXPECT_EQ(s.subsampling, vorlux::Subsampling::Full);
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(s)));
}

TEST_F(WorkflowTest, ResizeRecompressesWhenLoaded) {
  openGoodPicture();
  // The resize changes no setting, so the old size would equal the expected one. The false text
  // can only go away if the label is written again.
  w().ui.compressedSizeLabel->setText(QStringLiteral("stale"));
  w().resize(w().width() + 40, w().height() + 20);
  settle();
  expectLoaded();
  EXPECT_EQ(w().ui.compressedSizeLabel->text(), sizeLabel(compressedSize(settingsShown())));
}

}  // namespace

}  // namespace vorlux
