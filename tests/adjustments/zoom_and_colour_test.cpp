/*
 * Drives the magnification menu and the background colour menu of the main window and reads back
 * what the views, the size label and the check marks show. The magnification tests go through the
 * fixture's helpers and compare view 0 with view 1, which must agree after every step. The colour
 * tests run without a picture at first, then open one to show that the choice belongs to the
 * window and not to the picture.
 */
#include <QAction>
#include <QCheckBox>
#include <QScrollBar>

#include "adjustment_fixture.h"

namespace vorlux {

namespace {

TEST_F(AdjustmentTest, MagnificationSetsBothViewsAndRebuildsThePreview) {
  ASSERT_NO_FATAL_FAILURE(open(writePicture("lupa.png", 200, 150)));
  // Indexed by menu item: item 0 gives factor 1, item 1 gives 2, item 2 gives 4.
  const int expected[] = {1, 2, 4};
  // The order goes up, jumps back down to 0, and ends with item 1 twice, so choosing the current
  // item again is covered too.
  for (int item : {1, 2, 0, 1, 1}) {
    zoom(item);
    EXPECT_EQ(view(0).zoom(), expected[item]) << item;
    EXPECT_EQ(view(1).zoom(), expected[item]) << item;
    EXPECT_EQ(size(0), QSize(200, 150));
    EXPECT_EQ(size(1), QSize(200, 150));
    EXPECT_EQ(view(1).scrollX(), view(0).scrollX());
    EXPECT_EQ(view(1).scrollY(), view(0).scrollY());
    EXPECT_FALSE(mouse_pointer::isHourglass());
  }
  EXPECT_TRUE(dialogs_.messages.isEmpty());

  // A quality change that has not been applied yet shows up after a zoom
  // change: the preview is recompressed every time.
  const QString before = label(window().ui.compressedSizeLabel);
  // Written straight into the session, past the controls, so nothing recompresses yet and the
  // label has to stay as it was.
  session().settings.luminanceFactor = 255;
  EXPECT_EQ(label(window().ui.compressedSizeLabel), before);
  // The loop above ended on item 1, so this picks the magnification already in force; the label
  // must change all the same.
  zoom(1);
  EXPECT_NE(label(window().ui.compressedSizeLabel), before);
  EXPECT_EQ(view(1).zoom(), 2);
}

TEST_F(AdjustmentTest, MagnificationOutlivesSettingChangesButNotResizeOrOpen) {
  const QString path = writePicture("lupa.bmp", 200, 150);
  ASSERT_NO_FATAL_FAILURE(open(path));
  zoom(2);
  window().ui.chrominanceBar->setValue(100);
  window().ui.grayscaleBox->click();
  settle();
  EXPECT_EQ(view(0).zoom(), 4);
  EXPECT_EQ(view(1).zoom(), 4);

  edit(resizeItem(0), {"100"});
  EXPECT_EQ(view(0).zoom(), 1);
  EXPECT_EQ(view(1).zoom(), 1);

  // The resize has just put both views back to 1, so the zoom is raised again; otherwise the
  // checks after open() would pass without any reset.
  zoom(1);
  ASSERT_NO_FATAL_FAILURE(open(path));
  EXPECT_EQ(view(0).zoom(), 1);
  EXPECT_EQ(view(1).zoom(), 1);
}

TEST_F(AdjustmentTest, MagnificationWithoutPictureDoesNothing) {
  EXPECT_FALSE(window().ui.magnificationMenu->isEnabled());
  const QString compressedSize = label(window().ui.compressedSizeLabel);
  zoom(2);
  EXPECT_EQ(view(0).zoom(), 1);
  EXPECT_EQ(view(1).zoom(), 1);
  EXPECT_FALSE(view(1).hasPicture());
  EXPECT_EQ(label(window().ui.compressedSizeLabel), compressedSize);
  EXPECT_FALSE(mouse_pointer::isHourglass());
}

struct ColourCase {
  int item;
  uint32_t colour;
};

class BackgroundColour : public AdjustmentTest, public ::testing::WithParamInterface<ColourCase> {};

// Compares all five marks with the wanted state, so a missing mark fails as well as a second one.
void expectOnlyChecked(MainWindow& w, int item) {
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(w.ui.colourActions[i]->isChecked(), i == item) << "item " << i;
}

TEST_P(BackgroundColour, SetsTheColourAndChecksOnlyTheClickedItem) {
  const ColourCase& c = GetParam();
  // Blue sits in bits 16 to 23: 0x60 is 96. Item 3 is checked at the start although choosing it
  // sets 0x40, which is 64.
  EXPECT_EQ(window().backColour(), 0x00600000u) << "blue 96 at start";
  expectOnlyChecked(window(), 3);

  window().chooseBackground(c.item);  // no picture needed
  EXPECT_EQ(window().backColour(), c.colour);
  expectOnlyChecked(window(), c.item);

  window().chooseBackground(c.item);  // again: same colour, same single check mark
  EXPECT_EQ(window().backColour(), c.colour);
  expectOnlyChecked(window(), c.item);

  ASSERT_NO_FATAL_FAILURE(open(writePicture("barva.png", 40, 30)));
  EXPECT_EQ(window().backColour(), c.colour) << "opening keeps the colour";
  expectOnlyChecked(window(), c.item);
}

INSTANTIATE_TEST_SUITE_P(Table, BackgroundColour,
                         ::testing::Values(ColourCase{0, 0x00FFFFFF}, ColourCase{1, 0x00000000},
                                           ColourCase{2, 0x00404040},
                                           ColourCase{3, 0x00400000},  // not the start colour
                                           ColourCase{4, 0x00004000}));

TEST_F(AdjustmentTest, ColourMenuTriggeredLikeTheUserKeepsOneCheckMark) {
  // trigger() takes the QAction's own path, which can flip the mark of a checkable item, whereas
  // chooseBackground() is called past it. The mark must stay while the colour moves from the start
  // value 0x00600000 to 0x00400000.
  window().ui.colourActions[3]->trigger();  // the checked item, clicked again
  EXPECT_EQ(window().backColour(), 0x00400000u);
  expectOnlyChecked(window(), 3);
  window().ui.colourActions[1]->trigger();
  EXPECT_EQ(window().backColour(), 0x00000000u);
  expectOnlyChecked(window(), 1);
}

}  // namespace

}  // namespace vorlux
