#include <QAction>
#include <QCheckBox>
#include <QScrollBar>
#include <QSignalBlocker>

#include "adjustment_fixture.h"

namespace {

TEST_F(AdjustmentTest, MagnificationSetsBothViewsAndRebuildsThePreview) {
  ASSERT_NO_FATAL_FAILURE(open(writePicture("lupa.png", 200, 150)));
  const float expected[] = {1.0f, 2.0f, 4.0f};
  for (int item : {1, 2, 0, 1, 1}) {
    window().ZZD_Click(item);
    EXPECT_EQ(view(0).zoom(), expected[item]) << item;
    EXPECT_EQ(view(1).zoom(), expected[item]) << item;
    EXPECT_EQ(size(0), QSize(200, 150));
    EXPECT_EQ(size(1), QSize(200, 150));
    EXPECT_EQ(view(1).ScrollX(), view(0).ScrollX());
    EXPECT_EQ(view(1).ScrollY(), view(0).ScrollY());
    EXPECT_FALSE(MousePointer::isHourglass());
  }
  EXPECT_TRUE(dialogs_.messages.isEmpty());

  // A quality change that has not been applied yet shows up after a zoom
  // change: the preview is recompressed every time.
  const QString before = label(3);
  {
    const QSignalBlocker quiet(window().HScroll1[1]);
    window().HScroll1[1]->setValue(255);
  }
  EXPECT_EQ(label(3), before);
  window().ZZD_Click(1);
  EXPECT_NE(label(3), before);
  EXPECT_EQ(view(1).zoom(), 2.0f);
}

TEST_F(AdjustmentTest, MagnificationOutlivesSettingChangesButNotResizeOrOpen) {
  const QString path = writePicture("lupa.bmp", 200, 150);
  ASSERT_NO_FATAL_FAILURE(open(path));
  window().ZZD_Click(2);
  window().HScroll1[0]->setValue(100);
  window().Check1->click();
  EXPECT_EQ(view(0).zoom(), 4.0f);
  EXPECT_EQ(view(1).zoom(), 4.0f);

  edit(0, {"100"});
  EXPECT_EQ(view(0).zoom(), 1.0f);
  EXPECT_EQ(view(1).zoom(), 1.0f);

  window().ZZD_Click(1);
  ASSERT_NO_FATAL_FAILURE(open(path));
  EXPECT_EQ(view(0).zoom(), 1.0f);
  EXPECT_EQ(view(1).zoom(), 1.0f);
}

TEST_F(AdjustmentTest, MagnificationWithoutPictureDoesNothing) {
  EXPECT_FALSE(window().ZZA[2]->isEnabled());
  const QString compressedSize = label(3);
  window().ZZD_Click(2);
  EXPECT_EQ(view(0).zoom(), 1.0f);
  EXPECT_EQ(view(1).zoom(), 1.0f);
  EXPECT_TRUE(view(1).bitmap().isNull());
  EXPECT_EQ(label(3), compressedSize);
  EXPECT_FALSE(MousePointer::isHourglass());
}

struct ColourCase {
  int item;
  uint32_t colour;
};

class BackgroundColour : public AdjustmentTest, public ::testing::WithParamInterface<ColourCase> {};

void expectOnlyChecked(FFRm& w, int item) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.ZZF[i]->isChecked(), i == item) << "item " << i;
}

TEST_P(BackgroundColour, SetsTheColourAndChecksOnlyTheClickedItem) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(window().BackColor(), 0x00600000u) << "blue 96 at start";
  expectOnlyChecked(window(), 3);

  window().ZZF_Click(c.item);  // no picture needed
  EXPECT_EQ(window().BackColor(), c.colour);
  expectOnlyChecked(window(), c.item);

  window().ZZF_Click(c.item);  // again: same colour, same single check mark
  EXPECT_EQ(window().BackColor(), c.colour);
  expectOnlyChecked(window(), c.item);

  ASSERT_NO_FATAL_FAILURE(open(writePicture("barva.png", 40, 30)));
  EXPECT_EQ(window().BackColor(), c.colour) << "opening keeps the colour";
  expectOnlyChecked(window(), c.item);
}

INSTANTIATE_TEST_SUITE_P(Table, BackgroundColour,
                         ::testing::Values(ColourCase{0, 0x00FFFFFF}, ColourCase{1, 0x00000000},
                                           ColourCase{2, 0x00404040},
                                           ColourCase{3, 0x00400000},  // not the start colour
                                           ColourCase{4, 0x00004000}));

TEST_F(AdjustmentTest, ColourMenuTriggeredLikeTheUserKeepsOneCheckMark) {
  window().ZZF[3]->trigger();  // the checked item, clicked again
  EXPECT_EQ(window().BackColor(), 0x00400000u);
  expectOnlyChecked(window(), 3);
  window().ZZF[1]->trigger();
  EXPECT_EQ(window().BackColor(), 0x00000000u);
  expectOnlyChecked(window(), 1);
}

}  // namespace
