/*
 * Drives the Edit menu's resize items with scripted answers and checks the picture, labels, zoom
 * and pointer afterwards. A table of cases covers parsing, rounding and the 3 to 8000 limits, for
 * accepted and refused answers alike. Separate tests cover the hourglass, an exception inside a
 * prompt, a window without a picture, and repeated resizes followed by a restore. The fixture's
 * open() clears the recorded prompts and messages, so counts start from zero after it.
 */
#include <QAction>
#include <QStringList>

#include "adjustment_fixture.h"
#include "windows/guarded_application.h"

namespace vorlux {

namespace {

const QString kByWidth =
    QStringLiteral("Zadejte nový rozměr vodorovně - svisle se přizpůsobí - od 3 do 8000");
const QString kByHeight =
    QStringLiteral("Zadejte nový rozměr svisle - vodorovně se přizpůsobí - od 3 do 8000");
const QString kWidth = QStringLiteral("Zadejte nový rozměr vodorovně - od 3 do 8000");
const QString kHeight = QStringLiteral("Zadejte nový rozměr svisle - od 3 do 8000");

// One row of the table: a picture size, the menu item, the typed answers, and the expected outcome
// with the exact prompts shown.
struct ResizeCase {
  const char* name;
  int width, height;  // the picture
  // Index for resizeItem(): 0 by width, 1 by height, 2 both sides.
  int item;
  // Fewer answers than prompts stands for a cancelled dialog, as in BothHeightCancelled, where
  // only the width is answered.
  QStringList answers;
  QSize result;  // invalid: refused
  QStringList prompts;
};

// Found by GoogleTest through argument-dependent lookup, so it must stay in the namespace of
// ResizeCase; failures then print the case name.
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class ResizeCommand : public AdjustmentTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeCommand, ResamplesOrRefusesAsAnswered) {
  const ResizeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open(writePicture("obrázek č.1.bmp", c.width, c.height)));
  zoom(1);  // a refused answer must leave the magnification too
  const SharedPicture before = view(0).picture();
  const QSize previewSize = size(1);
  const QString labels[] = {label(window().ui.sourceSizeLabel),
                            label(window().ui.compressedSizeLabel),
                            label(window().ui.fileSizeLabel)};
  const QString caption = window().windowTitle();

  edit(resizeItem(c.item), c.answers);

  // Comparing the whole list also proves that a refused width ends the command before the height
  // is asked for.
  EXPECT_EQ(dialogs_.prompts, c.prompts);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_FALSE(mouse_pointer::isHourglass());
  // Resampling changes only the picture in memory, so the file's size and the caption stay the
  // same whether the answer is accepted or refused.
  EXPECT_EQ(label(window().ui.fileSizeLabel), labels[2]);
  EXPECT_EQ(window().windowTitle(), caption);
  if (!c.result.isValid()) {
    EXPECT_EQ(size(0), QSize(c.width, c.height));
    EXPECT_EQ(view(0).picture(), before);
    EXPECT_EQ(size(1), previewSize);
    EXPECT_EQ(label(window().ui.sourceSizeLabel), labels[0]);
    EXPECT_EQ(label(window().ui.compressedSizeLabel), labels[1]);
    // Magnification item 1 sets a zoom of 2, so 2 here means untouched, while a successful resize
    // goes back to 1.
    EXPECT_EQ(view(0).zoom(), 2);
    EXPECT_EQ(view(1).zoom(), 2);
    return;
  }
  EXPECT_EQ(size(0), c.result);
  EXPECT_EQ(size(1), c.result) << "the preview is rebuilt from the resampled picture";
  EXPECT_EQ(label(window().ui.sourceSizeLabel), expectedSourceSizeText());
  EXPECT_TRUE(label(window().ui.compressedSizeLabel).endsWith(QStringLiteral(" b.")));
  EXPECT_EQ(view(0).zoom(), 1);
  EXPECT_EQ(view(1).zoom(), 1);
  EXPECT_TRUE(window().ui.editMenu->isEnabled());
}

// A default QSize is -1 x -1 and therefore invalid, which selects the refusal branch of the test.
const QSize kRefused;

// Partner sides are scaled and rounded half to even: 480 * 30 / 640 = 22.5 gives 22, and 7.5 gives
// 8. In ByWidthDivisionFirst, multiplying first would give exactly 115.5 and so 116; 70 / 100
// taken first in double lands just below, giving 115. Limits apply after rounding: 8000.5 becomes
// 8000 and passes, 2.5 becomes 2 and is refused. The computed partner is limited too: width 5 of
// 3000 x 1000 gives height 2, and width 500 of 100 x 2000 gives 10000.
INSTANTIATE_TEST_SUITE_P(
    Answers, ResizeCommand,
    ::testing::Values(
        ResizeCase{"ByWidth100", 640, 480, 0, {"100"}, {100, 75}, {kByWidth}},
        ResizeCase{"ByWidth30HalfToEven", 640, 480, 0, {"30"}, {30, 22}, {kByWidth}},
        ResizeCase{"ByWidth10HalfToEven", 640, 480, 0, {"10"}, {10, 8}, {kByWidth}},
        ResizeCase{"ByWidthDivisionFirst", 100, 165, 0, {"70"}, {70, 115}, {kByWidth}},
        ResizeCase{"ByWidthLettersAfter", 640, 480, 0, {"12abc"}, {12, 9}, {kByWidth}},
        ResizeCase{"ByWidthPartnerTooSmall", 3000, 1000, 0, {"5"}, kRefused, {kByWidth}},
        ResizeCase{"ByWidthPartnerTooLarge", 100, 2000, 0, {"500"}, kRefused, {kByWidth}},
        ResizeCase{"ByWidthCancelled", 640, 480, 0, {}, kRefused, {kByWidth}},
        ResizeCase{"ByWidthLetters", 640, 480, 0, {"abc"}, kRefused, {kByWidth}},
        ResizeCase{"ByWidthTooLong",
                   640,
                   480,
                   0,
                   {"123456789012345678901234567890"},
                   kRefused,
                   {kByWidth}},
        ResizeCase{"ByWidthNegative", 640, 480, 0, {"-100"}, kRefused, {kByWidth}},
        ResizeCase{"ByHeight", 640, 480, 1, {"240"}, {320, 240}, {kByHeight}},
        ResizeCase{"ByHeightPartnerTooLarge", 2000, 100, 1, {"500"}, kRefused, {kByHeight}},
        ResizeCase{"BothSides", 640, 480, 2, {"200", "1 00"}, {200, 100}, {kWidth, kHeight}},
        ResizeCase{"BothLowerBound", 640, 480, 2, {"3", "3.5"}, {3, 4}, {kWidth, kHeight}},
        ResizeCase{"BothUpperBound", 64, 48, 2, {"8000.5", "3"}, {8000, 3}, {kWidth, kHeight}},
        ResizeCase{"BothWidthTwo", 640, 480, 2, {"2", "100"}, kRefused, {kWidth}},
        ResizeCase{"BothWidthTwoAndAHalf", 640, 480, 2, {"2.5", "100"}, kRefused, {kWidth}},
        ResizeCase{"BothWidth8001", 640, 480, 2, {"8001", "100"}, kRefused, {kWidth}},
        ResizeCase{"BothWidth8001Half", 640, 480, 2, {"8001.5", "100"}, kRefused, {kWidth}},
        ResizeCase{"BothWidthCancelled", 640, 480, 2, {}, kRefused, {kWidth}},
        ResizeCase{"BothHeightCancelled", 640, 480, 2, {"100"}, kRefused, {kWidth, kHeight}},
        ResizeCase{"BothHeight8001", 640, 480, 2, {"100", "8001"}, kRefused, {kWidth, kHeight}}),
    [](const ::testing::TestParamInfo<ResizeCase>& test) { return std::string(test.param.name); });

TEST_F(AdjustmentTest, HourglassFromTheFirstAnswerOnward) {
  ASSERT_NO_FATAL_FAILURE(open(writePicture("a.png", 64, 48)));
  edit(resizeItem(2), {"32", "16"});
  // The first prompt appears under the normal pointer; the hourglass goes up once the width is
  // answered and is still up at the height prompt.
  EXPECT_EQ(dialogs_.hourglassAtPrompt, (std::vector<bool>{false, true}));
  EXPECT_FALSE(mouse_pointer::isHourglass());
  EXPECT_EQ(size(0), QSize(32, 16));
}

TEST_F(AdjustmentTest, FailureRaisedInsideTheCommandEndsItOnly) {
  ASSERT_NO_FATAL_FAILURE(open(writePicture("a.png", 64, 48)));
  const QString sizeText = label(window().ui.sourceSizeLabel);
  auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  app->setReporter([](const std::string&) {});
  // The count belongs to the application object, which outlives this test's window, so only the
  // increase is checked.
  const int failures = app->unexpectedFailures();
  // Compared with the number of prompts already recorded, so 1 means the second prompt, the one
  // for the height.
  dialogs_.throwAtPrompt = 1;  // while the hourglass is up
  dialogs_.inputAnswers.push_back(QStringLiteral("32"));
  // From the event loop, as a menu choice comes.
  QMetaObject::invokeMethod(resizeItem(2), &QAction::trigger, Qt::QueuedConnection);
  EXPECT_TRUE(waitUntil([&] { return app->unexpectedFailures() == failures + 1; }));
  app->setReporter(nullptr);
  // The throw comes before the base class records the prompt, so only the width prompt is listed.
  EXPECT_EQ(dialogs_.prompts.size(), 1);
  EXPECT_FALSE(mouse_pointer::isHourglass());
  EXPECT_EQ(size(0), QSize(64, 48));
  EXPECT_EQ(label(window().ui.sourceSizeLabel), sizeText);

  // Needed before the next edit: one prompt is recorded by now, so a value of 1 would make that
  // edit's first prompt throw again.
  dialogs_.throwAtPrompt = -1;  // the window still works
  edit(resizeItem(0), {"32"});
  EXPECT_EQ(size(0), QSize(32, 24));
}

TEST_F(AdjustmentTest, ResizeWithoutPictureDoesNothing) {
  edit(resizeItem(0), {"100"});
  EXPECT_TRUE(dialogs_.prompts.isEmpty());
  // The answer is still queued, which shows that no dialog took it.
  EXPECT_TRUE(dialogs_.inputAnswers.size() == 1);
  EXPECT_FALSE(view(0).hasPicture());
  EXPECT_FALSE(mouse_pointer::isHourglass());
}

TEST_F(AdjustmentTest, ResamplesCompoundUntilRestored) {
  const QString path = writePicture("složka s mezerou.png", 640, 480);
  ASSERT_NO_FATAL_FAILURE(open(path));
  edit(resizeItem(0), {"30"});
  EXPECT_EQ(size(0), QSize(30, 22));
  edit(resizeItem(0), {"640"});
  // The second resize works from 30 x 22, so the height is 22 * 640 / 30 = 469.33, rounded to 469;
  // starting from the file would give 480.
  EXPECT_EQ(size(0), QSize(640, 469)) << "each resample starts from the last one";
  zoom(2);
  edit(resizeItem(3), {});
  EXPECT_EQ(size(0), QSize(640, 480));
  EXPECT_EQ(size(1), QSize(640, 480));
  EXPECT_EQ(label(window().ui.sourceSizeLabel), expectedSourceSizeText());
  EXPECT_EQ(view(0).zoom(), 1);
  EXPECT_EQ(view(1).zoom(), 1);
  // The two prompts come from the two resizes, since edit() does not clear the list.
  EXPECT_TRUE(dialogs_.prompts.size() == 2) << "restoring asks nothing";
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_FALSE(mouse_pointer::isHourglass());
}

}  // namespace

}  // namespace vorlux
